/*
 * Gathers facts about the process and its environment. These are whether it runs set-id, test
 * overrides for the sysfs and proc roots, its own executable path, the system uptime and the
 * user's configuration folder. Each function reads its source afresh on every call.
 */
#include "platform/system/ProcessEnvironment.h"

#include "platform/sysfs/SysfsFiles.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

namespace ventoral {

bool isSetUserIdProcess() {
    return getuid() != geteuid() || getgid() != getegid();
}

// A set-id process never reads overrides, and an empty value counts as unset.
std::optional<std::string> testSetting(const char* name) {
    if (isSetUserIdProcess()) {
        return std::nullopt;
    }
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

std::string sysfsRoot() {
    return testSetting(EnvironmentSetting::sysfsRoot).value_or("/sys");
}

std::string procRoot() {
    return testSetting(EnvironmentSetting::procRoot).value_or("/proc");
}

std::string ownExecutablePath() {
    char buffer[PATH_MAX];
    // One byte is held back and the returned length is used directly, because readlink writes no
    // terminator. A failure gives an empty string.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

// Only the first field counts: "100.0 100.0" gives 100.0. from_chars ignores the locale. Malformed
// text, trailing characters other than a space, or a negative value fall through to the boot
// clock.
double systemUptimeSeconds(const std::string& procRootPath) {
    // Read as every attribute is, so that a tick's accounting sees it; in any locale.
    if (auto text = sysfs::readText(procRootPath + "/uptime")) {
        double seconds = 0;
        const char* end = text->data() + text->size();
        auto parsed = std::from_chars(text->data(), end, seconds);
        if (parsed.ec == std::errc() && (parsed.ptr == end || *parsed.ptr == ' ') && seconds >= 0) {
            return seconds;
        }
    }
    timespec now{};
    // CLOCK_BOOTTIME includes time spent suspended.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string userConfigHome() {
    // The base directory rules ignore a relative XDG_CONFIG_HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return config;
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::string(home) + "/.config";
    }
    // When neither variable is absolute, the password database's home folder is used, and
    // "/tmp/.config" is the last resort.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return std::string(entry->pw_dir) + "/.config";
    }
    return "/tmp/.config";
}

} // namespace ventoral

/*
 * Keeps one small text file per fan channel, named by a hash of the channel's identity, holding
 * the state the channel had before it was first taken over. remember writes that file once,
 * atomically, and leaves an existing valid one as it is. recall and rememberedChannels accept a
 * file only when its first line is an identity that hashes to the file's own name, so torn,
 * foreign or colliding files count as nothing. After forget deletes the file, remember may store a
 * fresh state.
 */
#include "platform/hwmon/FanControlMemory.h"

#include "core/helper/InstallLayout.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/WholeFile.h"
#include "platform/sysfs/SysfsFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ventoral {
namespace {

// Far beyond any channel's identity; what is remembered is always read back whole.
constexpr std::size_t maxFileBytes = 64 * 1024;

// The whole file, or nothing when it cannot be read or is larger than anything remembered.
std::optional<std::string> readWhole(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link at the file's place; an unreadable or oversized file both
    // yield nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    WholeFile whole = readWholeFile(fd, maxFileBytes);
    ::close(fd);
    return std::move(whole.bytes);
}

// A remembered state as written: the channel, then its mode, duty and target, one a line.
std::optional<std::pair<std::string, FanControlMemory::Original>>
parseRemembered(const std::string& text) {
    std::istringstream in(text);
    std::string id, enableText, pwmText, targetText;
    // Only the identity and mode must be there; a missing duty or target line leaves its text
    // empty.
    if (!std::getline(in, id) || !std::getline(in, enableText)) {
        return std::nullopt; // a torn file
    }
    std::getline(in, pwmText);
    std::getline(in, targetText); // absent from files written before targets were kept
    auto enable = sysfs::parseInteger(enableText);
    if (!enable) {
        return std::nullopt;
    }
    return std::pair{id, FanControlMemory::Original{*enable, sysfs::parseInteger(pwmText),
                                                    sysfs::parseInteger(targetText)}};
}

} // namespace

FanControlMemory::FanControlMemory(std::string folder) : folder_(std::move(folder)) {}

std::string FanControlMemory::folderFor(const std::string& sysfsRoot) {
    // Example: a root of /tmp/fixture gives /tmp/fixture/.ventoral-state.
    return sysfsRoot == "/sys" ? InstalledPath::runtimeFolder : sysfsRoot + "/.ventoral-state";
}

std::string FanControlMemory::pathFor(const std::string& channelId) const {
    // A 64-bit hash, xor then multiply for each byte with wrap-around, printed as 16 hex digits,
    // so any identity, slashes included, becomes a single file name; two identities can share a
    // name, which readers detect by the first line.
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : channelId) {
        h = (h ^ c) * 1099511628211ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "fan-%016llx", static_cast<unsigned long long>(h));
    return folder_ + "/" + name;
}

std::optional<FanControlMemory::Original>
FanControlMemory::recall(const std::string& channelId) const {
    auto text = readWhole(pathFor(channelId));
    auto remembered = text ? parseRemembered(*text) : std::nullopt;
    if (!remembered || remembered->first != channelId) {
        return std::nullopt; // another channel's file, or a torn one
    }
    return remembered->second;
}

bool FanControlMemory::remember(const std::string& channelId, const Original& original) {
    // An existing valid record wins, so repeated takeovers keep the state from before the first
    // one.
    if (recall(channelId)) {
        return true;
    }
    // Only the last folder level is created; an existing folder is used as it stands.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    auto line = [](std::optional<std::int64_t> value) {
        return (value ? std::to_string(*value) : std::string()) + "\n";
    };
    // Example: enable 2, pwm 128 and no target give four lines: the identity, 2, 128 and an empty
    // one.
    const std::string body = channelId + "\n" + std::to_string(original.enable) + "\n" +
                             line(original.pwm) + line(original.target);
    if (body.size() > maxFileBytes) {
        return false; // it could never be recalled
    }
    return writeFileAtomically(pathFor(channelId), body, 0600);
}

std::vector<std::string> FanControlMemory::rememberedChannels() const {
    std::vector<std::string> channels;
    for (const std::string& name : sysfs::list(folder_)) {
        if (name.rfind("fan-", 0) != 0) {
            continue;
        }
        auto text = readWhole(folder_ + "/" + name);
        auto remembered = text ? parseRemembered(*text) : std::nullopt;
        // Requiring the name the identity hashes to also rejects leftover temporaries, whose names
        // start with fan- too but carry the .tmp- suffix.
        if (remembered && pathFor(remembered->first) == folder_ + "/" + name) {
            channels.push_back(std::move(remembered->first));
        }
    }
    return channels;
}

// The next remember then stores a fresh state; a failed removal is not reported.
void FanControlMemory::forget(const std::string& channelId) {
    ::unlink(pathFor(channelId).c_str());
}

} // namespace ventoral

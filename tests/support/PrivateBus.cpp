/*
 * Writes a system-type bus configuration that listens on a socket in a temporary folder and allows
 * everything, then starts dbus-daemon with it. The address is taken from the first line the daemon
 * prints. Helper daemons and a dbusmock polkitd are started with DBUS_SYSTEM_BUS_ADDRESS set to
 * that address; each counts as started only once busctl sees its name, and otherwise a null
 * pointer is returned. polkitChecks counts the authorization calls the mock recorded.
 */
#include "tests/support/PrivateBus.h"

#include <fstream>

namespace ventoral::testing {

PrivateBus::PrivateBus() {
    const std::string socket = folder_.path() + "/system_bus_socket";
    const std::string config = folder_.path() + "/bus.conf";
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)"
        << socket << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
    // The socket file appears at bind(), before the daemon listens; the address is printed once
    // it does.
    daemon_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork",
                                 "--nopidfile", "--print-address=1"});
    // Only a complete first line counts; output without a newline yet gives an empty string.
    auto printed = [&] {
        const std::string text = daemon_->output();
        const auto end = text.find('\n');
        return end == std::string::npos ? std::string() : text.substr(0, end);
    };
    // Waiting also ends when the daemon exits, since it would never print an address then.
    waitUntil([&] { return !printed().empty() || !daemon_->isRunning(); }, 20);
    const std::string listening = printed();
    // up_ depends on the printed address, not on whether the socket file exists.
    up_ = !listening.empty();
    // Never empty: an empty DBUS_SYSTEM_BUS_ADDRESS would send a child to the real system bus.
    address_ = up_ ? listening : "unix:path=" + socket;
}

std::unique_ptr<BackgroundProcess>
PrivateBus::startHelperDaemon(const std::string& helperPath, const std::string& sysfsRoot,
                              const std::vector<std::string>& arguments,
                              const std::string& rootPrefix) const {
    std::vector<std::string> argv{helperPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // An empty rootPrefix argument means the folder's own root, so the machine's installed files
    // are never used by default.
    auto daemon = std::make_unique<BackgroundProcess>(
        argv, EnvironmentChanges{
                  {"DBUS_SYSTEM_BUS_ADDRESS", address_},
                  {"VENTORAL_SYSFS_ROOT", sysfsRoot},
                  {"VENTORAL_ROOT_PREFIX", rootPrefix.empty() ? this->rootPrefix() : rootPrefix},
                  {"VENTORAL_SMC_PROFILE", ""}});
    const bool serving = waitUntil(
        [&] {
            return runCommand({"/usr/bin/busctl", "--address=" + address_, "status",
                               "com.tesvane.smchelper"})
                       .exitStatus == 0;
        },
        10);
    // When the name did not appear in time, the caller gets null and the process object goes out
    // of scope here.
    return serving ? std::move(daemon) : nullptr;
}

namespace {

const char* const polkitName = "org.freedesktop.PolicyKit1";
const char* const polkitPath = "/org/freedesktop/PolicyKit1/Authority";

} // namespace

std::unique_ptr<BackgroundProcess>
PrivateBus::startPolkit(const std::vector<std::string>& allowed) const {
    auto polkit = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
                                 "polkitd"},
        EnvironmentChanges{{"DBUS_SYSTEM_BUS_ADDRESS", address_}});
    const bool serving = waitUntil(
        [&] {
            return runCommand({"/usr/bin/busctl", "--address=" + address_, "status", polkitName})
                       .exitStatus == 0;
        },
        15);
    if (!serving) {
        return nullptr;
    }
    // SetAllowed takes a string array written as "as", its length, then each action, so {"a", "b"}
    // is passed as "as 2 a b".
    std::vector<std::string> call{"/usr/bin/busctl",
                                  "--address=" + address_,
                                  "call",
                                  polkitName,
                                  polkitPath,
                                  "org.freedesktop.DBus.Mock",
                                  "SetAllowed",
                                  "as",
                                  std::to_string(allowed.size())};
    call.insert(call.end(), allowed.begin(), allowed.end());
    // A polkitd whose allowed list could not be set is given up, as if it never appeared.
    return runCommand(call).exitStatus == 0 ? std::move(polkit) : nullptr;
}

int PrivateBus::polkitChecks() const {
    auto calls = runCommand({"/usr/bin/busctl", "--address=" + address_, "call", polkitName,
                             polkitPath, "org.freedesktop.DBus.Mock", "GetCalls"});
    int count = 0;
    // Counts each quoted CheckAuthorization in GetCalls' output. Searching again from one
    // character past the last match counts every occurrence once.
    for (auto at = calls.out.find("\"CheckAuthorization\""); at != std::string::npos;
         at = calls.out.find("\"CheckAuthorization\"", at + 1)) {
        ++count;
    }
    return count;
}

} // namespace ventoral::testing

/*
 * Runs python3-dbusmock with a bare StatusNotifierWatcher object and then shapes it through the
 * Mock interface. It adds the two properties and a RegisterStatusNotifierItem method that re-emits
 * its argument as StatusNotifierItemRegistered, and may announce a host. isUp is true only when
 * the name appeared and every setup call succeeded.
 */
#include "tests/support/FakeTrayHost.h"

#include <csignal>
#include <regex>

namespace ventoral::testing {
namespace {

constexpr const char* watcher = "org.kde.StatusNotifierWatcher";
constexpr const char* path = "/StatusNotifierWatcher";

// Unlike the notification server's helper, this one asks busctl for plain text output, which
// registeredItems parses with a regular expression.
CommandResult mockCall(const std::string& address, std::vector<std::string> arguments) {
    std::vector<std::string> call{
        "/usr/bin/busctl",          "--address=" + address, "call", watcher, path,
        "org.freedesktop.DBus.Mock"};
    call.insert(call.end(), arguments.begin(), arguments.end());
    return runCommand(call);
}

} // namespace

FakeTrayHost::FakeTrayHost(std::string address, bool hostRegistered)
    : address_(std::move(address)) {
    // dbusmock is given a bus name, object path and interface, all named after the watcher.
    mock_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", watcher, path, watcher},
        EnvironmentChanges{{"DBUS_SESSION_BUS_ADDRESS", address_}});
    const bool serving = waitUntil(
        [&] {
            return runCommand({"/usr/bin/busctl", "--address=" + address_, "status", watcher})
                       .exitStatus == 0;
        },
        15);
    if (!serving) {
        return;
    }
    // && stops at the first failed call, so the later setup steps are skipped once one fails.
    // AddMethod's arguments are interface, name, input signature "s", an empty output signature
    // and the Python body run on each call.
    up_ = mockCall(address_, {"AddProperty", "ssv", watcher, "IsStatusNotifierHostRegistered", "b",
                              hostRegistered ? "true" : "false"})
                  .exitStatus == 0 &&
          mockCall(address_, {"AddProperty", "ssv", watcher, "ProtocolVersion", "i", "0"})
                  .exitStatus == 0 &&
          mockCall(address_, {"AddMethod", "sssss", watcher, "RegisterStatusNotifierItem", "s", "",
                              "self.EmitSignal('" + std::string(watcher) +
                                  "', 'StatusNotifierItemRegistered', 's', [args[0]])"})
                  .exitStatus == 0;
    // A host registering is what a watcher announces; an item waiting for a tray hears it.
    if (up_ && hostRegistered) {
        up_ = mockCall(address_,
                       {"EmitSignal", "sssav", watcher, "StatusNotifierHostRegistered", "", "0"})
                  .exitStatus == 0;
    }
}

FakeTrayHost::~FakeTrayHost() {
    stop();
}

// Resetting mock_ makes a second stop, including the one in the destructor, do nothing.
void FakeTrayHost::stop() {
    if (mock_) {
        mock_->stop(SIGTERM);
        mock_.reset();
    }
}

std::vector<std::string> FakeTrayHost::registeredItems() const {
    const CommandResult calls =
        mockCall(address_, {"GetMethodCalls", "s", "RegisterStatusNotifierItem"});
    std::vector<std::string> names;
    // Every double-quoted string in busctl's text output is taken as a name, in the order it
    // appears.
    const std::regex name("\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(calls.out.begin(), calls.out.end(), name);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

} // namespace ventoral::testing

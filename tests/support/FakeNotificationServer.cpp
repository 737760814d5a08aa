/*
 * Runs python3-dbusmock's notification_daemon template as a background process on the given bus
 * and reads back what it recorded by calling its Mock interface through busctl. Recorded calls
 * come back as busctl JSON and are parsed into Notification records or ids. Signals are sent
 * through the mock's EmitSignal. Every query starts a new busctl process, so each call reflects
 * the mock's state at that moment.
 */
#include "tests/support/FakeNotificationServer.h"

#include <csignal>
#include <nlohmann/json.hpp>

namespace ventoral::testing {
namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* path = "/org/freedesktop/Notifications";

// "--" ends busctl's own options, so arguments after it are never read as options. After it come
// the service, the object path, the Mock interface, then the method, its signature and its values.
CommandResult mockCall(const std::string& address, std::vector<std::string> arguments) {
    std::vector<std::string> call{"/usr/bin/busctl",
                                  "--address=" + address,
                                  "--json=short",
                                  "call",
                                  "--",
                                  service,
                                  path,
                                  "org.freedesktop.DBus.Mock"};
    call.insert(call.end(), arguments.begin(), arguments.end());
    return runCommand(call);
}

// The arguments of each recorded call of `method`, as busctl gives them: [{type, data}, ...].
std::vector<nlohmann::json> recordedCalls(const std::string& address, const std::string& method) {
    // A failed busctl call gives no calls at all, the same as no recorded calls.
    const CommandResult result = mockCall(address, {"GetMethodCalls", "s", method});
    std::vector<nlohmann::json> calls;
    if (result.exitStatus != 0) {
        return calls;
    }
    const auto reply = nlohmann::json::parse(result.out); // kept: the loop refers into it
    // data[0] is the list of recorded calls, and the second element of each holds its arguments.
    for (const auto& call : reply.at("data").at(0)) {
        calls.push_back(call.at(1));
    }
    return calls;
}

} // namespace

// Capabilities are joined with single spaces, so {"body", "actions"} gives "body actions", and
// none gives an empty string.
FakeNotificationServer::FakeNotificationServer(std::string address,
                                               const std::vector<std::string>& capabilities)
    : address_(std::move(address)) {
    std::string list;
    for (const auto& capability : capabilities) {
        list += (list.empty() ? "" : " ") + capability;
    }
    // The template receives its parameters as one JSON object given with -p.
    const nlohmann::json parameters{{"capabilities", list}};
    mock_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--template",
                                 "notification_daemon", "-p", parameters.dump()},
        EnvironmentChanges{{"DBUS_SESSION_BUS_ADDRESS", address_}});
    // isUp reports whether busctl could see the service name before waitUntil gave up, not whether
    // the process started.
    up_ = waitUntil(
        [&] {
            return runCommand({"/usr/bin/busctl", "--address=" + address_, "status", service})
                       .exitStatus == 0;
        },
        15);
}

FakeNotificationServer::~FakeNotificationServer() {
    // mock_ is always set by the constructor, so stopping it here needs no check.
    mock_->stop(SIGTERM);
}

// The arguments are read by position, in the order of the Notify method: app name, replaces id,
// icon, summary, body, actions, hints, expire timeout.
std::vector<FakeNotificationServer::Notification> FakeNotificationServer::notifications() const {
    std::vector<Notification> notifications;
    for (const auto& args : recordedCalls(address_, "Notify")) {
        Notification n;
        n.appName = args.at(0).at("data");
        n.replacesId = args.at(1).at("data");
        n.appIcon = args.at(2).at("data");
        n.summary = args.at(3).at("data");
        n.body = args.at(4).at("data");
        n.actions = args.at(5).at("data").get<std::vector<std::string>>();
        for (const auto& [key, value] : args.at(6).at("data").items()) {
            // A string value is kept raw and any other value is written as JSON, so a byte hint of
            // 2 becomes "y 2".
            const auto& data = value.at("data");
            n.hints[key] = value.at("type").get<std::string>() + " " +
                           (data.is_string() ? data.get<std::string>() : data.dump());
        }
        n.expireTimeout = args.at(7).at("data");
        notifications.push_back(std::move(n));
    }
    return notifications;
}

std::vector<std::uint32_t> FakeNotificationServer::closed() const {
    std::vector<std::uint32_t> ids;
    for (const auto& args : recordedCalls(address_, "CloseNotification")) {
        ids.push_back(args.at(0).at("data"));
    }
    return ids;
}

bool FakeNotificationServer::emitActionInvoked(std::uint32_t id,
                                               const std::string& actionKey) const {
    // EmitSignal takes interface, name, signature and a variant array. "2" is the array's length,
    // and each variant follows as its type and value.
    return mockCall(address_, {"EmitSignal", "sssav", service, "ActionInvoked", "us", "2", "u",
                               std::to_string(id), "s", actionKey})
               .exitStatus == 0;
}

bool FakeNotificationServer::emitNotificationClosed(std::uint32_t id, std::uint32_t reason) const {
    return mockCall(address_, {"EmitSignal", "sssav", service, "NotificationClosed", "uu", "2", "u",
                               std::to_string(id), "u", std::to_string(reason)})
               .exitStatus == 0;
}

} // namespace ventoral::testing

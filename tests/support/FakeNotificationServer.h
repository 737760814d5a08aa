#pragma once

#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ventoral::testing {

// A desktop's notification server: python3-dbusmock's notification_daemon on the session bus at
// `address`, offering `capabilities`, recording what it is asked.
class FakeNotificationServer {
public:
    FakeNotificationServer(std::string address, const std::vector<std::string>& capabilities);
    ~FakeNotificationServer();
    bool isUp() const { return up_; }

    // One Notify call as the server received it; each hint as its D-Bus type and value
    // ("y 2", "s device.error").
    struct Notification {
        std::string appName;
        std::uint32_t replacesId = 0;
        std::string appIcon;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
        std::map<std::string, std::string> hints;
        std::int32_t expireTimeout = 0;
    };
    std::vector<Notification> notifications() const;
    // The ids CloseNotification was called with, in order.
    std::vector<std::uint32_t> closed() const;
    // What a server sends when the user picks an action, or a bubble goes away.
    bool emitActionInvoked(std::uint32_t id, const std::string& actionKey) const;
    bool emitNotificationClosed(std::uint32_t id, std::uint32_t reason) const;

private:
    std::string address_;
    std::unique_ptr<BackgroundProcess> mock_;
    bool up_ = false;
};

} // namespace ventoral::testing

#pragma once

#include "platform/power/PowerProfiles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace ventoral {

class SMCHelperClient;

// Fans of this application that the helper daemon handed back by itself.
struct DaemonHandBack {
    std::string reason; // one of HelperProtocol::HandBackReason
    std::vector<std::int64_t> fans;
    bool operator==(const DaemonHandBack&) const = default;
};
using DaemonHandBackListener = std::function<void(const DaemonHandBack&)>;

// The helper daemon on the system bus: one connection, made on first use and kept. Once the
// daemon cannot be reached the route is given up for the session, until an authorization makes
// it worth trying again.
class HelperDaemonRoute {
public:
    explicit HelperDaemonRoute(BusOpener systemBus);
    ~HelperDaemonRoute();
    HelperDaemonRoute(const HelperDaemonRoute&) = delete;
    HelperDaemonRoute& operator=(const HelperDaemonRoute&) = delete;

    // One call's answer: true or false with the daemon's message, or not reached at all.
    struct Reply {
        bool reached = false;
        bool success = false;
        std::string message;
    };
    using Call = std::function<std::tuple<bool, std::string>(SMCHelperClient&)>;

    // One caller at a time: the writer makes every call from its bus queue.
    Reply call(const Call& call);
    // Drops the connection and stops trying for this session.
    void giveUp();
    bool isUnavailableForSession() const;
    void makeEligibleAgain();
    // Told, on the bus connection's own thread, of the daemon's hand-backs of fans that this
    // route's connection held; other clients' hand-backs are not told.
    void setHandBackListener(DaemonHandBackListener listener);

private:
    void handedBack(const DaemonHandBack& handBack);

    BusOpener systemBus_;
    // Before the connection: its thread may still tell a hand-back while the route goes.
    std::mutex listenerLock_;
    DaemonHandBackListener listener_;
    mutable std::mutex lock_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<SMCHelperClient> client_;
    bool unavailableForSession_ = false;
};

} // namespace ventoral

/*
 * Connects to the helper daemon on the system bus on first use and relays calls to it. `call`
 * makes the connection and the client under `lock_`, starts the connection's event loop so
 * hand-back signals arrive, and then runs the caller's function with the lock released; any bus
 * error ends as an unreached Reply. `giveUp` drops both objects and sets the session flag, which
 * only `makeEligibleAgain` clears; `call` itself does not read that flag. Hand-back signals pass
 * through `handedBack`, which copies the listener under its own lock and calls the copy outside
 * it.
 */
#include "application/privileged/HelperDaemonRoute.h"

#include "helper/dbus/SMCHelperClient.h"

#include <sdbus-c++/sdbus-c++.h>

namespace ventoral {

HelperDaemonRoute::HelperDaemonRoute(BusOpener systemBus) : systemBus_(std::move(systemBus)) {}

HelperDaemonRoute::~HelperDaemonRoute() = default;

HelperDaemonRoute::Reply HelperDaemonRoute::call(const Call& call) {
    SMCHelperClient* client = nullptr;
    {
        std::lock_guard guard(lock_);
        if (!client_) {
            // With no opener, or an opener that gives null, `client_` stays empty and the next
            // call tries to open the bus again.
            connection_ = systemBus_ ? systemBus_() : nullptr;
            if (connection_) {
                try {
                    // The daemon names the holder by the connection that made the writes.
                    const std::string self = connection_->getUniqueName();
                    client_ = std::make_unique<SMCHelperClient>(
                        *connection_, nullptr, nullptr,
                        [this, self](const std::string& reason, const std::string& holder,
                                     const std::vector<std::int64_t>& fans) {
                            // Only hand-backs naming this connection's unique name reach the
                            // listener; fans held by other clients are ignored.
                            if (holder == self) {
                                handedBack({reason, fans});
                            }
                        });
                    connection_->enterEventLoopAsync(); // for the signals
                } catch (const sdbus::Error&) {
                    // A bus error during setup resets both objects, so the next call starts again
                    // from nothing.
                    client_.reset();
                    connection_.reset();
                }
            }
        }
        client = client_.get();
    }
    if (!client) {
        return {};
    }
    // `lock_` covers only the setup, so it is not held during the bus round trip.
    try {
        auto [success, message] = call(*client);
        return {true, success, message};
    } catch (const sdbus::Error&) {
        return {};
    }
}

void HelperDaemonRoute::giveUp() {
    std::unique_ptr<SMCHelperClient> client;
    std::unique_ptr<sdbus::IConnection> connection;
    {
        std::lock_guard guard(lock_);
        // Both objects are moved out under the lock so that concurrent callers see the route as
        // empty from then on.
        client = std::move(client_);
        connection = std::move(connection_);
        unavailableForSession_ = true;
    }
    // Torn down outside the lock, the proxy before its connection.
    client.reset();
}

bool HelperDaemonRoute::isUnavailableForSession() const {
    std::lock_guard guard(lock_);
    return unavailableForSession_;
}

void HelperDaemonRoute::makeEligibleAgain() {
    std::lock_guard guard(lock_);
    unavailableForSession_ = false;
}

void HelperDaemonRoute::setHandBackListener(DaemonHandBackListener listener) {
    std::lock_guard guard(listenerLock_);
    listener_ = std::move(listener);
}

void HelperDaemonRoute::handedBack(const DaemonHandBack& handBack) {
    DaemonHandBackListener listener;
    {
        std::lock_guard guard(listenerLock_);
        // The listener is copied so it runs without `listenerLock_` held, which lets it replace
        // the listener without deadlocking.
        listener = listener_;
    }
    if (listener) {
        listener(handBack);
    }
}

} // namespace ventoral

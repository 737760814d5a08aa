#pragma once

#include "helper/daemon/HelperRequests.h"
#include "helper/metrics/MetricsExposition.h"
#include "helper/operator/DirectSMCOperator.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>

namespace sdbus {
class IConnection;
}

namespace ventoral {

// Where the daemon's metrics go, for node_exporter's textfile collector.
struct DaemonMetricsOptions {
    std::optional<std::string> folder; // none: the default folder while it exists
    std::string sysfsRoot;             // where the temperature channels and supplies are read
    // Whether the default folder may be used: only for the machine's own hardware, so that a
    // fixture's readings never reach the system's collector.
    bool realMachine = true;
    std::chrono::milliseconds interval{MetricsTextfile::intervalSeconds * 1000};
};

// Carries a reload request (SIGHUP) from the thread that takes signals to the running policy;
// one that comes before the policy runs is kept for it.
class ReloadLine {
public:
    void connect(std::function<void()> reload);
    void disconnect();
    void request();

private:
    std::mutex mutex_;
    std::function<void()> reload_;
    bool pending_ = false;
};

// Where the daemon finds the system policy it runs.
struct DaemonPolicyOptions {
    std::string file;      // the policy document
    std::string sysfsRoot; // where the temperature channels are read
    ReloadLine* reloads = nullptr;
};

// Serves the helper interface on `connection` (which already owns the helper's name) until the
// connection's event loop is left.
// Hand-backs, refusals and failed writes are logged to `log`, one line each.
// With `metrics`, the daemon's metrics are written as they say; with `policy`, the system policy
// runs the fans no client holds.
int serveHelperInterface(sdbus::IConnection& connection, DirectSMCOperator& smc,
                         LowPowerModeSetter setLowPowerMode, uid_t effectiveUid, ThermalHold& hold,
                         std::ostream& log, const DaemonMetricsOptions* metrics = nullptr,
                         const DaemonPolicyOptions* policy = nullptr);

// Daemon mode: takes the helper's name on the system bus and serves it; SIGHUP reads the policy
// again.
int runHelperDaemon(DirectSMCOperator& smc, LowPowerModeSetter setLowPowerMode, uid_t effectiveUid,
                    ThermalHold& hold, std::ostream& err,
                    const DaemonMetricsOptions* metrics = nullptr,
                    const DaemonPolicyOptions* policy = nullptr);

} // namespace ventoral

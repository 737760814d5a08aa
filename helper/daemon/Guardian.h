#pragma once

#include "helper/daemon/FanCustody.h"
#include "helper/daemon/ThermalHold.h"
#include "helper/metrics/DaemonCounters.h"
#include "helper/operator/DirectSMCOperator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace ventoral {

// Why fans go back: the key the signal carries, the log's words, the counter it adds to.
struct HandBackCause {
    std::string reason;
    std::string logged;
    HandBackKind kind;

    static HandBackCause beforeSleep();
    static HandBackCause daemonStopped();
    static HandBackCause tooHot();
};

// What the guardian asks of the daemon around it; none of it needs a bus in tests.
struct GuardianLinks {
    // Tells the bus which fans of a client went back, and why. Never throws.
    std::function<void(const std::string& reason, const std::string& client,
                       const std::vector<std::int64_t>& fans)>
        announce;
    // Forgets what was decided of a client's authorization.
    std::function<void(const std::string& client)> forgetCaller;
    // Ends a running measurement; its fan goes back by itself.
    std::function<void()> cancelCalibration;
    // A sleep delay from logind, held while the result lives; nothing when it was refused.
    std::function<std::shared_ptr<void>()> takeSleepDelay;
    // Of the fans a client let go, those the system policy keeps; none without a policy.
    std::function<std::vector<std::int64_t>(const std::vector<std::int64_t>& fans,
                                            const std::string& client)>
        keepForPolicy;
};

// What the daemon holds beside the interface: who holds which fan, the sleep delay taken while
// any fan is manual, and the ways fans are handed back. Called from the bus thread and the
// backstop's thread.
class Guardian {
public:
    Guardian(DirectSMCOperator& smc, ThermalHold& hold, DaemonCounters& counters, std::ostream& log,
             GuardianLinks links);

    FanCustody& custody() { return custody_; }
    // Told after fans went back, from the thread that handed them back.
    std::function<void()> afterHandBack;

    // A bus client left: the fans it held go back.
    void clientLeft(const std::string& client);
    // Every fan this program took over goes back as it was; the fans it holds for clients
    // where the controller remembers nothing. `first` is told the fans before they go back.
    // Returns the fans handed back.
    std::vector<std::int64_t>
    handBackEverything(const HandBackCause& cause,
                       const std::function<void(const std::vector<std::int64_t>&)>& first = {});
    // The backstop: everything back, and kept there until the CPU has cooled.
    void thermalHandBack();
    // Tries again the fans whose hand-back failed, less often each time it fails again (from
    // every call to every 32nd); they stay watched until they are back. From one thread.
    void retryUnreturned();
    // Takes the sleep delay while a fan is manual and lets it go when none is. With
    // `rememberRefusal`, a refusal stops the asking until no fan is held or logind appears.
    void updateInhibitor(bool rememberRefusal = true);
    // Its name may come before its objects: a refusal now leaves the next write to ask.
    void loginArrived();
    bool holdsSleepDelay() const;

private:
    void announce(const std::string& reason, const FanCustody::Holdings& held,
                  const std::vector<std::int64_t>& handedBack);
    void report(const std::vector<std::int64_t>& fans, const std::string& reason);
    // Of `tried`, those not handed back that this program still holds are kept to try again.
    void keepUnreturned(const std::vector<std::int64_t>& tried,
                        const std::vector<std::int64_t>& handedBack);

    DirectSMCOperator& smc_;
    ThermalHold& hold_;
    DaemonCounters& counters_;
    std::ostream& log_;
    GuardianLinks links_;
    FanCustody custody_;
    mutable std::mutex inhibitLock_;
    std::shared_ptr<void> inhibitor_;
    bool inhibitRefused_ = false;
    static constexpr int maxRetryEvery = 32;
    int retryEvery_ = 1;
    int retriesSkipped_ = 0;
};

} // namespace ventoral

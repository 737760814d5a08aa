#include "helper/daemon/Guardian.h"

#include "core/control/ThermalPolicy.h"
#include "core/helper/HelperProtocol.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <syncstream>

namespace ventoral {

HandBackCause HandBackCause::beforeSleep() {
    return {HelperProtocol::HandBackReason::sleep, "before sleep", HandBackKind::sleep};
}

HandBackCause HandBackCause::daemonStopped() {
    return {HelperProtocol::HandBackReason::stop, "the daemon stopped", HandBackKind::stop};
}

HandBackCause HandBackCause::tooHot() {
    return {HelperProtocol::HandBackReason::thermalBackstop,
            "the CPU stayed at or above " +
                std::to_string(std::lround(ThermalPolicy::tripCelsius)) + " C",
            HandBackKind::thermalBackstop};
}

Guardian::Guardian(DirectSMCOperator& smc, ThermalHold& hold, DaemonCounters& counters,
                   std::ostream& log, GuardianLinks links)
    : smc_(smc), hold_(hold), counters_(counters), log_(log), links_(std::move(links)) {}

void Guardian::clientLeft(const std::string& client) {
    if (links_.forgetCaller) {
        links_.forgetCaller(client);
    }
    const auto held = custody_.release(client);
    if (!held.empty()) {
        const auto kept =
            links_.keepForPolicy ? links_.keepForPolicy(held, client) : std::vector<std::int64_t>{};
        std::vector<std::int64_t> rest;
        std::copy_if(held.begin(), held.end(), std::back_inserter(rest), [&](std::int64_t fan) {
            return std::find(kept.begin(), kept.end(), fan) == kept.end();
        });
        auto handedBack = rest.empty() ? rest : smc_.handBackFans(rest, false);
        keepUnreturned(rest, handedBack);
        counters_.handedBack(HandBackKind::clientLeft, handedBack.size());
        report(handedBack, "its client " + client + " left");
        for (std::int64_t fan : kept) {
            std::osyncstream(log_)
                << "VentoralHelper: fan " << fan << " went back to the system policy: its client "
                << client << " left\n"
                << std::flush;
        }
        handedBack.insert(handedBack.end(), kept.begin(), kept.end());
        announce(HelperProtocol::HandBackReason::clientLeft, {{client, held}}, handedBack);
    }
    updateInhibitor();
}

void Guardian::retryUnreturned() {
    // A fan that keeps failing is tried less and less often, and logged as often.
    if (++retriesSkipped_ < retryEvery_) {
        return;
    }
    retriesSkipped_ = 0;
    auto turn = custody_.takeTurn(); // nobody takes the fan between its release and its return
    const auto held = custody_.release(FanCustody::unreturned);
    if (held.empty()) {
        retryEvery_ = 1;
        return;
    }
    const auto handedBack = smc_.handBackFans(held, false);
    keepUnreturned(held, handedBack);
    turn.unlock();
    report(handedBack, "an earlier hand-back of it had failed");
    retryEvery_ = handedBack.size() == held.size() ? 1 : std::min(retryEvery_ * 2, maxRetryEvery);
}

void Guardian::keepUnreturned(const std::vector<std::int64_t>& tried,
                              const std::vector<std::int64_t>& handedBack) {
    // One another client holds now (its index moved to it) stays that client's.
    for (std::int64_t fan : smc_.stillTaken(tried, handedBack)) {
        custody_.noteManualIfUnheld(fan, FanCustody::unreturned);
    }
}

std::vector<std::int64_t>
Guardian::handBackEverything(const HandBackCause& cause,
                             const std::function<void(const std::vector<std::int64_t>&)>& first) {
    if (links_.cancelCalibration) {
        links_.cancelCalibration();
    }
    // The system policy takes no fan between its release and its return.
    auto turn = custody_.takeTurn();
    const FanCustody::Holdings held = custody_.releaseAll();
    std::vector<std::int64_t> fans;
    for (const auto& [client, its] : held) {
        fans.insert(fans.end(), its.begin(), its.end());
    }
    if (first) {
        first(fans);
    }
    auto handedBack = smc_.handBackFans(fans, true);
    keepUnreturned(fans, handedBack);
    turn.unlock();
    counters_.handedBack(cause.kind, handedBack.size());
    report(handedBack, cause.logged);
    // Told before the sleep delay goes: sleep waits for nothing after that.
    announce(cause.reason, held, handedBack);
    updateInhibitor();
    return handedBack;
}

void Guardian::thermalHandBack() {
    // Held before they go back, so that nothing takes them again meanwhile.
    handBackEverything(HandBackCause::tooHot(),
                       [this](const std::vector<std::int64_t>& fans) { hold_.hold(fans); });
}

void Guardian::updateInhibitor(bool rememberRefusal) {
    std::lock_guard guard(inhibitLock_);
    // A fan whose hand-back failed is not worth delaying sleep for: it would fail again.
    if (!custody_.anyClientHolds()) {
        inhibitor_.reset(); // closing our end lets logind go on
        inhibitRefused_ = false;
        return;
    }
    // Asked once per hold: without logind every write would otherwise wait for a refusal.
    if (inhibitor_ || inhibitRefused_ || !links_.takeSleepDelay) {
        return;
    }
    inhibitor_ = links_.takeSleepDelay();
    // No logind (containers, tests): nothing to delay, until it appears.
    inhibitRefused_ = !inhibitor_ && rememberRefusal;
}

void Guardian::loginArrived() {
    {
        std::lock_guard guard(inhibitLock_);
        inhibitRefused_ = false;
    }
    updateInhibitor(false);
}

bool Guardian::holdsSleepDelay() const {
    std::lock_guard guard(inhibitLock_);
    return inhibitor_ != nullptr;
}

// Each holder hears of its own fans that went back; one that held none of them hears nothing.
void Guardian::announce(const std::string& reason, const FanCustody::Holdings& held,
                        const std::vector<std::int64_t>& handedBack) {
    for (const auto& [client, its] : held) {
        std::vector<std::int64_t> back;
        for (std::int64_t fan : its) {
            if (std::find(handedBack.begin(), handedBack.end(), fan) != handedBack.end()) {
                back.push_back(fan);
            }
        }
        if (!back.empty() && links_.announce && client != FanCustody::unreturned &&
            client != FanCustody::systemPolicy) {
            links_.announce(reason, client, back);
        }
    }
}

void Guardian::report(const std::vector<std::int64_t>& fans, const std::string& reason) {
    if (!fans.empty() && afterHandBack) {
        afterHandBack();
    }
    for (std::int64_t fan : fans) {
        std::osyncstream(log_) << "VentoralHelper: handed fan " << fan << " back: " << reason
                               << "\n"
                               << std::flush;
    }
    for (const std::string& notice : smc_.takeNotices()) {
        std::osyncstream(log_) << "VentoralHelper: " << notice << "\n" << std::flush;
    }
}

} // namespace ventoral

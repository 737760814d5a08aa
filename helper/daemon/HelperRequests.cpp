/*
 * Carries out each request of the helper interface against the SMC operator. A fan write checks
 * the caller's authorization first, then any calibration or thermal hold on the fan, then writes
 * while holding the custody turn and records in FanCustody which client now holds the fan. Each
 * change of custody is followed by custodyChanged_, so listeners see the new holders. Refusals and
 * failures go through refused and failed, which count them when counters were given. A hand-back
 * of a fan the system policy can run goes to keepForPolicy instead of the firmware.
 */
#include "helper/daemon/HelperRequests.h"

#include "core/control/ThermalPolicy.h"
#include "core/helper/HelperProtocol.h"
#include "core/smc/SMCKeys.h"

#include <algorithm>
#include <cmath>
#include <syncstream>

namespace ventoral {
namespace {

namespace Reply = HelperProtocol::Reply;

} // namespace

HelperRequests::HelperRequests(DirectSMCOperator& smc, LowPowerModeSetter setLowPowerMode,
                               uid_t effectiveUid, FanCustody& custody,
                               std::function<void()> custodyChanged, ThermalHold& hold,
                               CallerAuthorizer authorize, std::ostream& log,
                               FanCalibrations* calibrations, DaemonCounters* counters)
    : smc_(smc), setLowPowerMode_(std::move(setLowPowerMode)), euid_(effectiveUid),
      custody_(custody), custodyChanged_(std::move(custodyChanged)), hold_(hold),
      authorize_(std::move(authorize)), log_(log), calibrations_(calibrations),
      counters_(counters) {}

HelperRequests::Result HelperRequests::refused(std::string message) {
    if (counters_) {
        counters_->refused();
    }
    return {false, std::move(message)};
}

// Unlike refused, a failure also empties the hardware layer's notices into the log, so the log
// shows what the operator had to say about the write.
HelperRequests::Result HelperRequests::failed(std::string message) {
    if (counters_) {
        counters_->writeFailed();
    }
    logNotices();
    return {false, std::move(message)};
}

// Each notice goes through its own osyncstream, so a whole line reaches the log at once even while
// other threads are logging.
void HelperRequests::logNotices() {
    for (const std::string& notice : smc_.takeNotices()) {
        std::osyncstream(log_) << "VentoralHelper: " << notice << "\n" << std::flush;
    }
}

// The reply carries the effective uid the helper runs as, closed by a parenthesis: with uid 0 it
// ends in "0)".
HelperRequests::Result HelperRequests::ping() const {
    return {true, Reply::pingPrefix + std::to_string(euid_) + ")"};
}

// The CPU package temperature is read only through the lambda, so ThermalHold reads the SMC only
// when some fan is held. A refusal is logged with the caller's name before it is returned.
std::optional<std::string> HelperRequests::thermalRefusal(std::int64_t index,
                                                          const std::string& sender) {
    auto refusal = hold_.refusal(index, [this] { return smc_.readNumber(SMCKey::cpuPackage); });
    if (refusal) {
        std::osyncstream(log_) << "VentoralHelper: refused manual control of fan " << index
                               << " to " << sender << ": the CPU has not cooled below "
                               << ThermalPolicy::rearmCelsius << " C yet\n"
                               << std::flush;
    }
    return refusal;
}

// Only the fan now being measured is busy. Without calibrations_, nothing is refused here.
std::optional<std::string> HelperRequests::calibrationRefusal(std::int64_t index) const {
    if (calibrations_ && calibrations_->running() == index) {
        return Reply::calibratingPrefix + std::to_string(index) + Reply::calibratingSuffix;
    }
    return std::nullopt;
}

// Custody is recorded when the write succeeded, or failing that when the fan is still manual or
// taken over, so a half-done write still leaves a holder. A failed write that left the fan
// automatic records nothing and notifies no one.
void HelperRequests::noteCustody(std::int64_t index, bool succeeded, const std::string& sender) {
    if (succeeded || smc_.isFanManual(index) || smc_.isTakenOver(index)) {
        custody_.noteManual(index, sender);
        custodyChanged_();
    }
}

HelperRequests::Result HelperRequests::setFanRPM(std::int64_t index, double rpm,
                                                 const std::string& sender) {
    // The speed is narrowed to a 32-bit float; one beyond a float becomes infinite and is
    // refused with the rest of the non-finite values.
    const float speed = static_cast<float>(rpm);
    // Authorization is checked first, so an unauthorized caller gets the same refusal whatever the
    // state of the fan.
    if (!authorize_(sender, HelperProtocol::Action::controlFans)) {
        return refused(Reply::notAuthorizedForFans);
    }
    // The calibration and thermal checks and the custody bookkeeping apply only to a real fan
    // index with a finite speed. An invalid request still goes to the operator, whose reply
    // decides the failure.
    const bool valid = isFanIndex(index) && std::isfinite(speed);
    if (valid) {
        if (auto refusal = calibrationRefusal(index)) {
            return refused(*refusal);
        }
        if (auto refusal = thermalRefusal(index, sender)) {
            return refused(*refusal);
        }
    }
    // A fan held manual here that no longer is was switched back by someone else.
    if (valid && custody_.holds(index) && !smc_.isFanManual(index)) {
        std::osyncstream(log_) << "VentoralHelper: fan " << index
                               << " was switched away from manual control by "
                               << "another program since " << sender << " last set it\n"
                               << std::flush;
    }
    auto turn = custody_.takeTurn(); // the system policy writes nothing over it meanwhile
    const bool succeeded = smc_.setFanRPM(index, speed);
    if (valid) {
        noteCustody(index, succeeded, sender);
    }
    // The turn is released before any failure is logged, so the system policy can write again
    // without waiting on the log.
    turn.unlock();
    if (succeeded) {
        return {true, {}};
    }
    std::osyncstream(log_) << "VentoralHelper: writing " << rpm << " RPM to fan " << index
                           << " for " << sender << " failed\n"
                           << std::flush;
    // The message names the fan: for fan 2 it is rpmFailedPrefix followed by "2".
    return failed(Reply::rpmFailedPrefix + std::to_string(index));
}

HelperRequests::Result HelperRequests::setFanMode(std::int64_t index, std::int64_t mode,
                                                  const std::string& sender) {
    // Only mode 1 counts as manual. Any other value is treated as a hand-back, which needs no
    // authorization and skips the thermal check.
    const bool manual = mode == 1;
    // Back to automatic control is a hand-back, which anyone may ask for.
    if (manual && !authorize_(sender, HelperProtocol::Action::controlFans)) {
        return refused(Reply::notAuthorizedForFans);
    }
    if (isFanIndex(index)) {
        // Calibration blocks both directions, so even a hand-back of the fan being measured waits
        // for the measurement to end.
        if (auto refusal = calibrationRefusal(index)) {
            return refused(*refusal);
        }
    }
    if (manual && isFanIndex(index)) {
        if (auto refusal = thermalRefusal(index, sender)) {
            return refused(*refusal);
        }
    }
    // A fan its caller held goes back to the system policy where it runs the fan, rather than
    // to the firmware; another client's goes back as before, for anyone may ask that.
    if (!manual && isFanIndex(index) && keepForPolicy) {
        const auto holder = custody_.holder(index);
        // A fan the system policy already holds needs no write, so the hand-back succeeds at once.
        if (holder == FanCustody::systemPolicy) {
            return {true, {}};
        }
        // Only the caller's own fan is offered to the policy. If the policy keeps it, nothing is
        // written to the SMC; if it returns no fans, the request falls through to the firmware
        // hand-back below.
        if (holder == sender && !keepForPolicy({index}, sender).empty()) {
            custodyChanged_();
            return {true, {}};
        }
    }
    auto turn = custody_.takeTurn(); // the system policy writes nothing over it meanwhile
    const bool succeeded = smc_.setFanMode(index, mode);
    if (isFanIndex(index)) {
        if (manual) {
            noteCustody(index, succeeded, sender);
        } else if (succeeded) {
            custody_.noteAutomatic(index);
            custodyChanged_();
        }
    }
    turn.unlock();
    if (succeeded) {
        return {true, {}};
    }
    std::osyncstream(log_) << "VentoralHelper: switching fan " << index << " to mode " << mode
                           << " for " << sender << " failed\n"
                           << std::flush;
    return failed(Reply::modeFailedPrefix + std::to_string(index));
}

HelperRequests::Result HelperRequests::resetAllFansToAuto(const std::string& sender) {
    if (calibrations_) {
        calibrations_->cancel(); // the measured fan goes back as it was
    }
    // The caller's held fans are released first; those the policy keeps are then removed from the
    // list so the firmware never gets them.
    std::vector<std::int64_t> held = custody_.release(sender);
    if (keepForPolicy) {
        const auto kept = keepForPolicy(held, sender);
        std::erase_if(held, [&](std::int64_t fan) {
            return std::find(kept.begin(), kept.end(), fan) != kept.end();
        });
    }
    const std::vector<std::int64_t> back = smc_.handBackFans(held, false);
    // Still held where it is now: its next hand-back tries again.
    const std::vector<std::int64_t> left = smc_.stillTaken(held, back);
    for (std::int64_t fan : left) {
        custody_.noteManualIfUnheld(fan, sender);
    }
    // Listeners are told on every reset, whether or not any fan changed hands.
    custodyChanged_();
    if (left.empty()) {
        return {true, {}};
    }
    std::osyncstream(log_) << "VentoralHelper: handing back the fans of " << sender << " failed\n"
                           << std::flush;
    return failed(Reply::resetFailed);
}

HelperRequests::Result HelperRequests::setLowPowerMode(bool enabled, const std::string& sender) {
    // Power profile switching has its own action, separate from fan control.
    if (!authorize_(sender, HelperProtocol::Action::switchPowerProfile)) {
        return refused(Reply::notAuthorizedForProfile);
    }
    if (setLowPowerMode_(enabled)) {
        return {true, {}};
    }
    return failed(Reply::lowPowerModeFailed);
}

HelperRequests::Result HelperRequests::calibrate(std::int64_t index, const std::string& sender) {
    if (!authorize_(sender, HelperProtocol::Action::controlFans)) {
        return refused(Reply::notAuthorizedForFans);
    }
    if (!calibrations_) {
        // Unlike the other refusals, this reply goes out directly and is not counted.
        return {false, Reply::calibrationUnavailable};
    }
    if (isFanIndex(index)) {
        if (auto refusal = thermalRefusal(index, sender)) {
            return refused(*refusal);
        }
    }
    // start gives a message when the measurement cannot begin; that message is returned as a
    // counted refusal.
    if (auto refusal = calibrations_->start(index)) {
        return refused(*refusal);
    }
    std::osyncstream(log_) << "VentoralHelper: calibrating fan " << index << " for " << sender
                           << "\n"
                           << std::flush;
    return {true, Reply::calibrationStartedPrefix + std::to_string(index)};
}

} // namespace ventoral

/*
 * Runs the system policy under one mutex. install builds a preset manager and fan controller from
 * the policy. Each pass reads a snapshot, lets the controller decide commands, judges temperature
 * alerts, waits out the post-resume grace, consults the thermal watchdog, judges fan health, then
 * writes each command. Fans move between the runner and the firmware through FanCustody, whose
 * turn is held across writes and hand-backs. Custody changes set custodyChanged_ and are told only
 * after the mutex is released, as is the wake callback from keep. suspend and resume bracket
 * sleep: the sensors seen before sleep must read again before a pass may trip anything.
 */
#include "helper/policy/PolicyRunner.h"

#include "core/smc/SMCKeys.h"
#include "core/smc/SMCService.h"

#include <algorithm>
#include <cmath>
#include <syncstream>
#include <utility>

namespace ventoral {
// Only references are kept to the operator, custody, hold and log, so each must outlive the
// runner.
PolicyRunner::PolicyRunner(DirectSMCOperator& smc, FanCustody& custody, ThermalHold& hold,
                           PolicyReadings readings, std::ostream& log)
    : smc_(smc), custody_(custody), hold_(hold), readings_(std::move(readings)), log_(log) {}

void PolicyRunner::say(const std::string& line) {
    // osyncstream makes each line reach the log whole even when the policy thread and the bus
    // thread both write at once.
    std::osyncstream(log_) << "VentoralHelper: " << line << "\n" << std::flush;
}

void PolicyRunner::tellCustodyChange(std::unique_lock<std::mutex>& guard) {
    // exchange reads and resets the flag under the lock, so each change is told once. The callback
    // runs after the unlock, so it may call back into the runner without deadlocking on the
    // non-recursive mutex_.
    const bool changed = std::exchange(custodyChanged_, false);
    guard.unlock();
    if (changed && custodyChanged) {
        custodyChanged();
    }
}

void PolicyRunner::install(std::optional<SystemPolicy> policy) {
    std::unique_lock guard(mutex_);
    // An administrator reading it again takes back the fans left to another program, and tries
    // failed fans again.
    contested_.clear();
    stallWatch_.forgetFailures();
    if (controller_) {
        controller_->pipeline().releaseContestedFans();
    }
    // The clearing above happens even when the same policy is installed again, so an unchanged
    // reload still releases contested fans. Nothing else changes in that case.
    if (policy_ == policy) {
        return;
    }
    policy_ = std::move(policy);
    // The watchdog's trip stands until the CPU has cooled, whatever the policy.
    governed_.clear();
    // targets_ were written under the old policy, so status shows no target until the next
    // successful write.
    targets_.clear();
    if (!policy_) {
        controller_.reset();
        presets_.reset();
        handBackHeld("the system policy was removed");
        // Nothing is judged without a policy: what it found goes with it.
        stallWatch_ = FanStallWatch{};
        temperatureWatch_ = TemperatureAlertWatch{};
        curveAlerts_.clear();
        temperatureAlerts_.clear();
        // There is no pass without a policy, so the emptied alert sources are journaled here.
        tellAlerts();
        // Releases the lock, and tells custodyChanged if handBackHeld released any fan.
        tellCustodyChange(guard);
        return;
    }
    // A fresh in-memory store holds only this policy's documents, and the new preset manager and
    // controller read from it.
    auto store = std::make_shared<InMemoryDefaultsStore>();
    storePolicyDocuments(*policy_, *store);
    // Fans of the last policy stay held; the next pass decides them anew.
    controller_.reset();
    presets_ = std::make_unique<FanPresetManager>(store);
    controller_ = std::make_unique<FanController>(*presets_);
}

std::optional<SystemPolicy> PolicyRunner::policy() const {
    std::lock_guard guard(mutex_);
    return policy_;
}

bool PolicyRunner::readingsSettled(const TelemetrySnapshot& snapshot, const ControlPass& decided,
                                   Clock::time_point now) const {
    // Past the grace period every reading counts. graceUntil_ starts at the clock's zero, so
    // before any resume this returns true at once.
    if (now >= graceUntil_) {
        return true;
    }
    // A curve whose sensors are all gone also means the readings have not settled. Example:
    // sensors {a, b} were read before sleep, and a reads 45 but b is absent, so this is false and
    // the pass waits.
    const bool lost = std::any_of(decided.lostSensors.begin(), decided.lostSensors.end(),
                                  [](const LostCurveSensors& l) { return l.allGone; });
    // Every channel read before sleep is back, and reads like a temperature.
    return !lost &&
           std::all_of(sensorsBeforeSleep_.begin(), sensorsBeforeSleep_.end(),
                       [&](const std::string& id) {
                           return std::any_of(snapshot.sensors.begin(), snapshot.sensors.end(),
                                              [&](const ThermalSensor& sensor) {
                                                  return sensor.id == id &&
                                                         isPlausibleTemperature(sensor.temperature);
                                              });
                       });
}

// The lock is held for the whole pass; custodyChanged is told only after it is released.
void PolicyRunner::pass(Clock::time_point now, std::optional<std::int64_t> calibrating) {
    std::unique_lock guard(mutex_);
    passLocked(now, calibrating);
    tellCustodyChange(guard);
}

void PolicyRunner::passLocked(Clock::time_point now, std::optional<std::int64_t> calibrating) {
    if (!policy_ || asleep_) {
        return;
    }
    // The snapshot is kept in fans_ and sensors_ for status, and so that suspend can remember
    // which sensors read.
    TelemetrySnapshot snapshot = readings_.snapshot();
    fans_ = snapshot.fans;
    sensors_ = snapshot.sensors;
    // Keys are set before decide, so per-fan presets are matched against this pass's identities.
    controller_->setFanKeys(readings_.fanKeys());
    const ActivePresetSelection selection = policy_->selection();
    ControlPass decided =
        controller_->decide(snapshot.fans, snapshot, policy_->manualSpeeds, selection);
    // Whatever the fans do, a channel's alert is judged on every pass.
    temperatureAlerts_ = temperatureWatch_.observe(policy_->temperatureAlerts, sensors_);
    // Sensors come back late from sleep: until then the firmware keeps the fans.
    if (!readingsSettled(snapshot, decided, now)) {
        // Alerts are still journaled, but no watchdog check, health check or write happens, and
        // governed_ keeps what the last pass left.
        tellAlerts();
        return;
    }
    // Remembering the earlier state makes the trip's hand-back and message happen once, on the
    // tripping pass, and the cooled message once, on the first pass after.
    const bool wasTripped = watchdog_.tripped;
    const WatchdogStep step = ThermalWatchdog::check(
        watchdog_, {snapshot.cpuTemperature(), selection, true, snapshot.fans},
        controller_->effectiveSelections(snapshot.fans, selection));
    watchdog_ = step.state;
    if (step.switchToAutomatic && !wasTripped) {
        say(step.state.message.value_or(""));
        handBackHeld("the thermal watchdog tripped");
    }
    if (watchdog_.tripped) {
        // Nothing counts as governed while tripped, so keep takes no fan.
        governed_.clear();
        tellAlerts();
        return; // until the CPU has cooled
    }
    if (wasTripped) {
        say("the CPU has cooled: the system policy runs the fans again");
    }
    // Health is judged before writing because watchHealth may reshape decided.commands, which the
    // loop below writes.
    watchHealth(decided, selection, now, calibrating);
    // governed_ is rebuilt from this pass's manual commands, after health has shaped them.
    governed_.clear();
    for (const FanCommand& command : decided.commands) {
        if (command.mode == FanMode::manual) {
            governed_.insert(command.fan.id);
        }
        write(command, now, snapshot.timestamp, calibrating);
    }
}

namespace {
// Seconds since the steady clock's zero; the stall watch counts time in these.
double seconds(PolicyRunner::Clock::time_point now) {
    return std::chrono::duration<double>(now.time_since_epoch()).count();
}
} // namespace

void PolicyRunner::watchHealth(ControlPass& decided, const ActivePresetSelection& selection,
                               Clock::time_point now, std::optional<std::int64_t> calibrating) {
    // Fan limits are read once per pass and handed to the stall watch for every fan.
    const std::vector<FanLimitsInfo> limits = smc_.fanLimits();
    std::vector<FanWatchInput> watched;
    for (const FanCommand& command : decided.commands) {
        const std::int64_t id = command.fan.id;
        // Only a fan the policy runs (or takes now), and nobody else changes, is judged.
        const auto holder = custody_.holder(id);
        const bool held =
            command.mode == FanMode::manual && !contested_.contains(id) &&
            (!holder || *holder == FanCustody::systemPolicy) && calibrating != id &&
            // The backstop keeps it with the firmware, as the write will find.
            !hold_.refusal(id, [this] { return smc_.readNumber(SMCKey::cpuPackage); });
        // The actual speed is passed as a callback, so the SMC is read only if input calls it.
        watched.push_back(stallWatch_.input(command, held, limits, [&] {
            return plausibleFanSpeed(smc_.readNumber(SMCKey::fan(id, SMCKey::FanField::actual)));
        }));
    }
    std::vector<FanVerdict> verdicts = stallWatch_.observe(watched, seconds(now));
    // A fan being measured is the calibration's: it stops it on purpose.
    std::erase_if(verdicts, [&](const FanVerdict& v) { return v.fan == calibrating; });
    // Each verdict is applied knowing which preset selection that fan follows.
    applyFanVerdicts(decided.commands, verdicts, [&](std::int64_t fan) {
        return controller_->follows(fan, selection).selection;
    });
    // Curve alerts are set only here, so during grace or a watchdog trip the previous ones stand.
    curveAlerts_ = lostSensorAlerts(decided.lostSensors);
    tellAlerts();
}

void PolicyRunner::tellAlerts() {
    // Stall, curve and temperature alerts are combined and compared with the book, which reports
    // what was raised, updated or cleared.
    std::vector<HealthAlert> current = stallWatch_.alerts();
    current.insert(current.end(), curveAlerts_.begin(), curveAlerts_.end());
    current.insert(current.end(), temperatureAlerts_.begin(), temperatureAlerts_.end());
    const AlertChanges changes = alertBook_.update(current);
    // Whether this same update raised a fanFailed alert for the stalled alert's id.
    auto failedNow = [&](const HealthAlert& stalled) {
        return std::any_of(changes.raised.begin(), changes.raised.end(), [&](const HealthAlert& a) {
            return a.kind == AlertKind::fanFailed && a.id == stalled.id;
        });
    };
    for (const HealthAlert& alert : changes.raised) {
        say("alert " + std::string(alertLabel(alert.kind)) + ": " + alert.message);
    }
    for (const HealthAlert& alert : changes.updated) {
        say("alert " + std::string(alertLabel(alert.kind)) + ": " + alert.message);
    }
    for (const HealthAlert& alert : changes.cleared) {
        if (alert.kind == AlertKind::fanStalled && failedNow(alert)) {
            continue; // said as its failure
        }
        say("alert " + std::string(alertLabel(alert.kind)) + " cleared: " + alert.subject);
    }
}

std::vector<HealthAlert> PolicyRunner::alerts() const {
    std::lock_guard guard(mutex_);
    return alertBook_.active();
}

std::uint64_t PolicyRunner::alertsRaised(AlertKind kind) const {
    std::lock_guard guard(mutex_);
    return alertBook_.raisedCount(kind);
}

void PolicyRunner::write(const FanCommand& command, Clock::time_point, TimePoint readAt,
                         std::optional<std::int64_t> calibrating) {
    const std::int64_t fan = command.fan.id;
    // The turn object lives until write returns, spanning the holder check and every SMC call
    // below.
    auto turn = custody_.takeTurn();
    const auto holder = custody_.holder(fan);
    const bool ours = holder == FanCustody::systemPolicy;
    if (holder && !ours) {
        return; // a client's, or one whose hand-back is being retried
    }
    // A manual command on a fan the thermal hold refuses is treated as an automatic one.
    const bool held = command.mode == FanMode::manual &&
                      hold_.refusal(fan, [this] { return smc_.readNumber(SMCKey::cpuPackage); });
    if (command.mode == FanMode::automatic || held) {
        // The backstop keeps a held fan automatic until the CPU has cooled.
        if (ours && !smc_.handBackFans({fan}, false).empty()) {
            custody_.noteAutomatic(fan);
            custodyChanged_ = true;
            targets_.erase(fan);
            say("handed fan " + std::to_string(fan) + " back: " +
                (held ? "the CPU has not cooled since the backstop"
                 : stallWatch_.condition(fan) == FanCondition::failed
                     ? "it has failed"
                     : "the system policy leaves it to the firmware"));
        }
        return;
    }
    FanWritePipeline& pipeline = controller_->pipeline();
    if (!ours) {
        pipeline.clear(); // what a client or the firmware did meanwhile is no foreign change
    }
    const TimePoint wallNow = std::chrono::system_clock::now();
    // readAt is the snapshot's time and wallNow the time of this write, which the pipeline records
    // on success.
    const WriteStep step =
        controller_->submit(command, WriteGate{true, false, calibrating}, false, wallNow, readAt);
    // insert(...).second makes the message appear once per fan, until install clears contested_.
    if (step.becameContested && contested_.insert(fan).second) {
        say("fan " + std::to_string(fan) +
            " keeps being changed by another program: the system policy leaves it alone");
    }
    if (!step.dispatch) {
        return;
    }
    const bool written = smc_.setFanRPM(fan, step.dispatch->rpm);
    if (written) {
        pipeline.recordSuccess(*step.dispatch, wallNow);
        // targets_ records only speeds the SMC accepted; status shows them for policy-held fans.
        targets_[fan] = step.dispatch->rpm;
    } else {
        pipeline.recordFailure(fan);
        say("writing " + std::to_string(std::lround(step.dispatch->rpm)) + " RPM to fan " +
            std::to_string(fan) + " for the system policy failed");
        for (const std::string& notice : smc_.takeNotices()) {
            say(notice);
        }
    }
    // An unheld fan becomes the policy's when the write landed, or when the operator reports it
    // taken over even though this write failed.
    if (!ours && (written || smc_.isTakenOver(fan))) {
        custody_.noteManualIfUnheld(fan, FanCustody::systemPolicy);
        custodyChanged_ = true;
    }
}

std::vector<std::int64_t> PolicyRunner::keep(const std::vector<std::int64_t>& fans,
                                             const std::string& from) {
    std::vector<std::int64_t> kept;
    {
        std::lock_guard guard(mutex_);
        // Nothing is kept while asleep, tripped, without a policy, or from the unreturned holder,
        // whose fans wait for a retried hand-back. Example: fans {0, 1} with governed_ {1} returns
        // {1} if the transfer succeeds.
        if (!policy_ || asleep_ || watchdog_.tripped || from == FanCustody::unreturned) {
            return kept;
        }
        for (std::int64_t fan : fans) {
            if (governed_.contains(fan) && custody_.transfer(fan, from, FanCustody::systemPolicy)) {
                kept.push_back(fan);
            }
        }
        if (!kept.empty()) {
            controller_->pipeline().clear(); // the client's speeds are no foreign change
        }
    }
    // wake is called after the lock is released, because it may lead to a pass that takes the same
    // lock.
    if (!kept.empty() && wake) {
        wake();
    }
    return kept;
}

void PolicyRunner::suspend() {
    std::lock_guard guard(mutex_);
    asleep_ = true;
    governed_.clear();
    sensorsBeforeSleep_.clear();
    // Only sensors that read a plausible temperature are remembered, so a sensor that was already
    // broken before sleep does not hold up the grace check.
    for (const ThermalSensor& sensor : sensors_) {
        if (isPlausibleTemperature(sensor.temperature)) {
            sensorsBeforeSleep_.insert(sensor.id);
        }
    }
}

void PolicyRunner::resume(Clock::time_point now) {
    std::lock_guard guard(mutex_);
    asleep_ = false;
    // Example: after a resume at t, passes before t+10 s act only once readingsSettled holds.
    graceUntil_ = now + resumeGrace;
    // The stall watch learns the resume time, and the pipeline forgets its write history, so
    // speeds that changed across sleep are not taken as another program's.
    stallWatch_.resumed(seconds(now));
    if (controller_) {
        controller_->pipeline().clear();
    }
}

void PolicyRunner::handBackHeld(const std::string& why) {
    auto turn = custody_.takeTurn();
    // Every fan leaves the policy's custody here, whether or not the hand-back below succeeds.
    const std::vector<std::int64_t> held = custody_.release(FanCustody::systemPolicy);
    if (held.empty()) {
        return;
    }
    custodyChanged_ = true;
    const std::vector<std::int64_t> back = smc_.handBackFans(held, false);
    for (std::int64_t fan : back) {
        say("handed fan " + std::to_string(fan) + " back: " + why);
    }
    // Tried again with the other failed hand-backs.
    for (std::int64_t fan : smc_.stillTaken(held, back)) {
        custody_.noteManualIfUnheld(fan, FanCustody::unreturned);
    }
    for (const std::string& notice : smc_.takeNotices()) {
        say(notice);
    }
    targets_.clear();
}

PolicyStatus PolicyRunner::status() {
    std::lock_guard guard(mutex_);
    PolicyStatus status;
    // Without a policy, or before any pass, fans are read afresh so that status still lists them.
    if (!policy_ || fans_.empty()) {
        fans_ = readings_.snapshot().fans;
    }
    // With no policy installed, every fan is reported as following the automatic preset.
    ActivePresetSelection selection = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
    if (policy_) {
        status.inEffect = true;
        selection = policy_->selection();
        status.preset = policy_->presetTitle(selection);
        if (asleep_) {
            status.pausedBecause = "the machine is asleep";
        } else if (watchdog_.tripped) {
            status.pausedBecause = watchdog_.message.value_or("");
        }
    }
    for (const FanInfo& info : fans_) {
        PolicyFanStatus fan;
        fan.index = info.id;
        fan.name = info.name;
        fan.source = custody_.source(info.id);
        // A target is shown only while custody names the policy as the fan's source.
        if (auto target = targets_.find(info.id);
            fan.source == FanSource::policy && target != targets_.end()) {
            fan.targetRPM = target->second;
        }
        // Every condition other than healthy is reported as stalled.
        fan.stalled = stallWatch_.condition(info.id) != FanCondition::healthy;
        if (policy_) {
            const ActivePresetSelection follows =
                controller_->follows(info.id, selection).selection;
            // A fan that follows an automatic selection shows no preset title.
            if (!follows.isAutomatic()) {
                fan.preset = policy_->presetTitle(follows);
            }
        }
        status.fans.push_back(std::move(fan));
    }
    status.alerts = alertBook_.active();
    return status;
}

} // namespace ventoral

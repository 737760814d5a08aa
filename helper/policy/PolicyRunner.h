#pragma once

#include "core/control/FanController.h"
#include "core/control/ThermalWatchdog.h"
#include "core/health/FanStallWatch.h"
#include "core/health/TemperatureAlerts.h"
#include "core/policy/SystemPolicy.h"
#include "helper/daemon/FanCustody.h"
#include "helper/daemon/ThermalHold.h"
#include "helper/operator/DirectSMCOperator.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

namespace ventoral {

// What the runner reads of the machine: the same readings the application's loop has.
struct PolicyReadings {
    std::function<TelemetrySnapshot()> snapshot;
    std::function<FanKeys()> fanKeys; // how each fan is named in per-fan presets
};

// The system policy at work: on each pass it decides, with the application's own control loop
// and watchdog, what every fan no client holds should do, and writes it. Fans it holds are in
// custody under the system policy's name, so that the guardian hands them back as it does a
// client's. Called from the daemon's policy thread and from the bus thread.
class PolicyRunner {
public:
    using Clock = std::chrono::steady_clock;
    // After a resume, for this long, a pass waits until every channel read before sleep reads
    // a temperature again: one missing or absurd meanwhile trips nothing.
    static constexpr std::chrono::seconds resumeGrace{10};

    PolicyRunner(DirectSMCOperator& smc, FanCustody& custody, ThermalHold& hold,
                 PolicyReadings readings, std::ostream& log);

    // The policy in effect from now on; none: the fans it holds go back to the firmware.
    void install(std::optional<SystemPolicy> policy);
    std::optional<SystemPolicy> policy() const;
    // One pass; `calibrating`: the fan being measured, which it leaves alone.
    void pass(Clock::time_point now, std::optional<std::int64_t> calibrating = std::nullopt);
    // Of the fans `from` let go (or still holds), those the policy runs stay manual under it and
    // are returned; the rest are for the firmware.
    std::vector<std::int64_t> keep(const std::vector<std::int64_t>& fans, const std::string& from);
    // Told when a pass should come soon: a fan came to the policy.
    std::function<void()> wake;
    // Told, with no lock held, after the policy took fans or gave them back (the sleep delay
    // follows who holds what).
    std::function<void()> custodyChanged;
    // Before sleep: no pass takes a fan until `resume`.
    void suspend();
    void resume(Clock::time_point now);
    PolicyStatus status();
    // What the policy's fans and curves ran into, and how many of each kind were raised.
    std::vector<HealthAlert> alerts() const;
    std::uint64_t alertsRaised(AlertKind kind) const;

private:
    void passLocked(Clock::time_point now, std::optional<std::int64_t> calibrating);
    // Every fan the policy holds goes back as it was.
    void handBackHeld(const std::string& why);
    // Whether a reading that trips something may be trusted now.
    bool readingsSettled(const TelemetrySnapshot& snapshot, const ControlPass& decided,
                         Clock::time_point now) const;
    void write(const FanCommand& command, Clock::time_point now, TimePoint readAt,
               std::optional<std::int64_t> calibrating);
    void say(const std::string& line);
    // Judges the fans the policy holds and shapes the commands by what it finds.
    void watchHealth(ControlPass& decided, const ActivePresetSelection& selection,
                     Clock::time_point now, std::optional<std::int64_t> calibrating);
    // Journals what changed in the alerts.
    void tellAlerts();
    // Tells `custodyChanged` once the lock is let go, when the custody changed meanwhile.
    void tellCustodyChange(std::unique_lock<std::mutex>& guard);

    DirectSMCOperator& smc_;
    FanCustody& custody_;
    ThermalHold& hold_;
    PolicyReadings readings_;
    std::ostream& log_;
    mutable std::mutex mutex_;
    std::optional<SystemPolicy> policy_;
    std::unique_ptr<FanPresetManager> presets_;
    std::unique_ptr<FanController> controller_;
    WatchdogState watchdog_;
    bool asleep_ = false;
    Clock::time_point graceUntil_{};
    std::set<std::int64_t> governed_;       // fans the last pass ran manual
    std::map<std::int64_t, float> targets_; // what it last wrote them
    std::vector<FanInfo> fans_;             // as the last pass read them
    std::vector<ThermalSensor> sensors_;    // as the last pass read them
    std::set<std::string> sensorsBeforeSleep_;
    std::set<std::int64_t> contested_; // already said to be left to another program
    bool custodyChanged_ = false;
    FanStallWatch stallWatch_;
    TemperatureAlertWatch temperatureWatch_;
    std::vector<HealthAlert> curveAlerts_, temperatureAlerts_;
    AlertBook alertBook_;
};

} // namespace ventoral

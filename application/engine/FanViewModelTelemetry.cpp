// The telemetry loop: the timer, the light and full polls, and the power history.
#include "application/engine/FanViewModel.h"
#include "core/common/Numbers.h"

#include <algorithm>
#include <cmath>

namespace ventoral {
namespace {

// The power history keeps at most 60 points; appendHistoryPoint drops the oldest beyond that.
constexpr std::size_t historyLength = 60;

} // namespace

// Reads as available in simulation, when no availability check was supplied, or when the check
// returns true.
void FanViewModel::checkLowPowerModeAvailable() {
    // The simulation switches its own.
    publish(isLowPowerModeAvailable_, isSimulatedMode_.value ||
                                          !collaborators_.isLowPowerModeAvailable ||
                                          collaborators_.isLowPowerModeAvailable());
}

// The SMC is asked for assumed duties only when at least one fan's limits come from an assumed
// source and the machine is real. Otherwise the map is replaced with an empty one.
void FanViewModel::readAssumedFanDuties() {
    const bool anyAssumed =
        std::any_of(fanLimits_.value.begin(), fanLimits_.value.end(),
                    [](const FanLimitsInfo& f) { return f.source == FanLimitsSource::assumed; });
    assumedFanDuties_ = anyAssumed && !isSimulatedMode_.value
                            ? collaborators_.smc.assumedFanDuties()
                            : std::map<std::int64_t, double>{};
}

// A fan count above zero means real hardware and a real privilege check. Zero or less switches to
// simulation, marked simulationOnly and authorized.
void FanViewModel::checkHardware() {
    const int n = collaborators_.smc.readFanCount();
    publish(hardwareFanCount_, n);
    publishFanLimits(collaborators_.smc.fanLimits());
    if (n > 0) {
        publish(isSimulatedMode_, false);
        publishPrivilegeStatus();
    } else {
        publish(isSimulatedMode_, true);
        publish(privilegeStatus_, PrivilegedWriteMode::simulationOnly);
        publish(isAuthorized_, true);
    }
    checkLowPowerModeAvailable();
}

// Stops any running timer first, so a second start leaves one timer. The first poll is full
// whenever some UI is visible.
void FanViewModel::startTelemetry() {
    stopTelemetry();
    isTelemetryActive_ = true;
    lastTickTime_ = now();
    pollTelemetry(isAnyUIVisible());
    // Power-source monitoring is started once and not stopped by stopTelemetry, so its callback
    // checks isTelemetryActive_ and does nothing while telemetry is stopped.
    if (!isMonitoringPowerSources_) {
        isMonitoringPowerSources_ = true;
        collaborators_.powerService.startPowerSourceMonitoring(onMainThread([](FanViewModel& self) {
            if (self.isTelemetryActive_) {
                self.pollTelemetry(self.isAnyUIVisible());
            }
        }));
    }
    rescheduleTimerIfNeeded();
    evaluatePresetRules(false);
}

// Zeroing scheduledInterval_ makes the next reschedule build a timer whatever the interval.
// deleteLater defers destruction to the event loop, so a stop reached from the timer's own timeout
// does not delete it mid-signal.
void FanViewModel::stopTelemetry() {
    isTelemetryActive_ = false;
    scheduledInterval_ = 0;
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
}

double FanViewModel::desiredPollInterval() const {
    return ventoral::desiredPollInterval(demand_, isManualOrCurveOverride(), menuBarSettings_.value,
                                         isSimulatedMode_.value);
}

// A quarter of the interval, capped at two seconds: 4 s gives 1 s, 10 s gives 2 s.
double FanViewModel::timerTolerance() const {
    return std::min(scheduledInterval_ * 0.25, 2.0);
}

void FanViewModel::rescheduleTimerIfNeeded() {
    if (!isTelemetryActive_) {
        return;
    }
    const double interval = desiredPollInterval();
    // Within 0.05 s of the current interval the running timer is kept: 2.0 to 2.04 s keeps it,
    // while 2.0 to 5.0 s rebuilds it.
    if (std::fabs(interval - scheduledInterval_) <= 0.05 && timer_) {
        return;
    }
    scheduledInterval_ = interval;
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
    }
    timer_ = new QTimer(this);
    // Qt has no free tolerance; a coarse timer may fire within 5 % of the period, inside the
    // quarter-period slack the loop allows.
    timer_->setTimerType(Qt::CoarseTimer);
    timer_->setInterval(static_cast<int>(std::lround(interval * 1000)));
    connect(timer_, &QTimer::timeout, this, &FanViewModel::telemetryTick);
    timer_->start();
}

void FanViewModel::telemetryTick() {
    const TimePoint tick = now();
    // dt is the real time since the previous tick or start, so the simulated physics advance by
    // the time actually elapsed.
    const double dt = std::chrono::duration<double>(tick - lastTickTime_).count();
    lastTickTime_ = tick;
    if (!isSimulatedMode_.value && !isAuthorized_.value) {
        privilegeRecheck();
    }
    if (isSimulatedMode_.value) {
        collaborators_.sim.updatePhysics(dt);
    }
    // Ticks never force a full poll, so which poll runs depends on whether any UI is visible.
    pollTelemetry(false);
    evaluatePresetRules(false);
}

// Only a status other than unauthorized changes anything. It marks the engine authorized and
// clears the sudo fallback flag and the error message.
void FanViewModel::privilegeRecheck() {
    const PrivilegedWriteMode status = collaborators_.writer.checkPrivilegeStatus();
    if (status == PrivilegedWriteMode::unauthorized) {
        return;
    }
    publish(privilegeStatus_, status);
    publish(isAuthorized_, true);
    sudoFallbackConfirmedUnavailable_ = false;
    publish(lastErrorMessage_, std::nullopt);
}

void FanViewModel::pollTelemetry(bool forceFull) {
    refreshSystemPolicy();
    // The light poll runs only while telemetry is active, nothing is visible, no full poll was
    // asked for and the machine is real.
    const bool light =
        isTelemetryActive_ && !isAnyUIVisible() && !forceFull && !isSimulatedMode_.value;
    if (light) {
        lightPoll();
    } else {
        fullPoll();
    }
}

void FanViewModel::lightPoll() {
    const auto& m = menuBarSettings_.value;
    // Temperatures are read only when the menu bar shows one, an override is in force, or a
    // threshold is set. System watts are read only when the label or the trio ring's centre shows
    // them.
    const bool needsTemps = m.showCPUTemp || m.showGPUTemp || isManualOrCurveOverride() ||
                            !temperatureThresholds_.value.empty();
    const bool needsSystemWatts =
        m.showPowerWatts || (m.iconStyle == MenuBarIconStyle::trioRing &&
                             m.trioCenterSlot == TrioCenterSlot::powerWatts);
    TelemetrySnapshot snapshot;
    snapshot.fans = collaborators_.smc.readFans();
    const bool everyChannel = needsTemps && watchesChannels();
    if (needsTemps) {
        snapshot.sensors = collaborators_.smc.readThermalSensors(!everyChannel);
    }
    snapshot.timestamp = now();
    auto light = collaborators_.powerService.readLightweightMenuBarState(needsSystemWatts);
    // The sensor list itself is not published here; sensors_ keeps the last full poll's list while
    // the derived temperatures update.
    latestSnapshot_ = snapshot;
    latestSnapshotIsSimulated_ = false;
    latestSnapshotHasEveryChannel_ = everyChannel;
    readAssumedFanDuties();
    publish(fans_, snapshot.fans);
    if (needsTemps) {
        publish(cpuTemperature_, snapshot.cpuTemperature());
        publish(gpuTemperature_, snapshot.gpuTemperature());
        publish(aneTemperature_, snapshot.aneTemperature());
    }
    publish(batteryState_, light.battery);
    // Republished only when the system watts changed, copying the rest of the last full reading so
    // its other fields stay as they were.
    if (needsSystemWatts && !(light.systemWatts == powerTelemetry_.value.systemWatts)) {
        PowerTelemetrySnapshot power = powerTelemetry_.value;
        power.systemWatts = light.systemWatts;
        publish(powerTelemetry_, std::move(power));
    }
    syncManualRPM(snapshot);
    // The watchdog and temperature watch run only on freshly read temperatures; otherwise the
    // published ones are stale.
    if (needsTemps) {
        checkSafetyWatchdog();
        watchTemperatures(snapshot);
    }
}

void FanViewModel::fullPoll() {
    TelemetrySnapshot snapshot;
    bool everyChannel = true; // the simulation has no other
    PowerTelemetrySnapshot power;
    BatteryStateSnapshot battery = batteryState_.value;
    BatteryHealthSnapshot health;
    std::vector<AppEnergyEntry> apps;
    if (isSimulatedMode_.value) {
        snapshot = collaborators_.sim.readSnapshot();
        snapshot.timestamp = now();
        auto simulated = collaborators_.sim.readPowerAndBattery();
        battery = simulated.battery;
        power = simulated.power;
        health = simulated.health;
        apps = simulated.topApps;
    } else {
        snapshot.fans = collaborators_.smc.readFans();
        everyChannel = needsAllThermalSensors() || watchesChannels();
        snapshot.sensors = collaborators_.smc.readThermalSensors(!everyChannel);
        snapshot.timestamp = now();
        // The callback, posted back to the main thread, triggers a second battery read when the
        // power service calls it.
        auto reading = collaborators_.powerService.readAll(
            false, needsTopEnergyApps(),
            onMainThread([](FanViewModel& self) { self.refreshAsyncBatteryCache(); }));
        battery = reading.battery;
        power = reading.power;
        health = reading.health;
        apps = reading.topApps;
    }
    latestSnapshot_ = snapshot;
    latestSnapshotIsSimulated_ = isSimulatedMode_.value;
    latestSnapshotHasEveryChannel_ = everyChannel;
    readAssumedFanDuties();
    publish(fans_, snapshot.fans);
    // Replaced only when all sensors are needed, when none is published yet, or in simulation, so
    // a reduced read does not shrink the list.
    if (needsAllThermalSensors() || sensors_.value.empty() || isSimulatedMode_.value) {
        publish(sensors_, snapshot.sensors);
    }
    publish(cpuTemperature_, snapshot.cpuTemperature());
    publish(gpuTemperature_, snapshot.gpuTemperature());
    publish(aneTemperature_, snapshot.aneTemperature());
    publish(batteryState_, battery);
    publish(powerTelemetry_, power);
    publish(batteryHealth_, health);
    publish(topEnergyApps_, apps);
    appendHistoryPoint(power);
    syncManualRPM(snapshot);
    checkSafetyWatchdog();
    watchTemperatures(snapshot);
}

void FanViewModel::appendHistoryPoint(const PowerTelemetrySnapshot& power) {
    // A reading with no system, adapter or battery watts adds no point.
    if (!power.systemWatts && !power.adapterInputWatts && !power.signedBatteryWatts()) {
        return;
    }
    // Without a system figure, the discharging watts stand in for it.
    const std::optional<double> system =
        power.systemWatts ? power.systemWatts : power.dischargingWatts();
    auto history = powerHistory_.value;
    // The point itself reads missing and negative flows as 0.
    history.emplace_back(Uuid::random(), power.readAt, finiteOrZero(power.adapterInputWatts),
                         finiteOrZero(system), finiteOrZero(power.signedBatteryWatts()),
                         finiteOrZero(power.displayWatts));
    while (history.size() > historyLength) {
        history.erase(history.begin());
    }
    publish(powerHistory_, std::move(history));
}

// Skipped in simulation, when telemetry is stopped, or when nothing is visible. This read passes
// no callback, so it cannot set off another refresh.
void FanViewModel::refreshAsyncBatteryCache() {
    if (isSimulatedMode_.value || !isTelemetryActive_ || !isAnyUIVisible()) {
        return;
    }
    auto reading = collaborators_.powerService.readAll(false, false, nullptr);
    publish(batteryState_, reading.battery);
    publish(powerTelemetry_, reading.power);
    publish(batteryHealth_, reading.health);
    publish(topEnergyApps_, reading.topApps);
}

} // namespace ventoral

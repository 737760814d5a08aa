// Authorization, Low Power Mode, the simulation switch and termination.
#include "application/engine/FanViewModel.h"

#include <QCoreApplication>

namespace ventoral {
namespace {

// Passed to both synchronous restore-to-Auto calls in handleTermination.
constexpr double terminationRestoreSeconds = 1.5;

} // namespace

// Only one request runs at a time: isAuthorizing_ stays true until the writer's callback clears it
// on the main thread. A non-empty WriteResult is treated as a failure, and its what() text becomes
// the shown error. On success, the written state is forgotten before evaluatePresetRules(true)
// runs, so that evaluation sends a command for every fan instead of skipping fans it thinks are
// already set.
void FanViewModel::requestAuthorization() {
    if (isAuthorizing_.value) {
        return;
    }
    publish(isAuthorizing_, true);
    publish(lastErrorMessage_, std::nullopt);
    collaborators_.writer.authorize(onMainThread([](FanViewModel& self, WriteResult result) {
        self.publish(self.isAuthorizing_, false);
        self.publishPrivilegeStatus();
        if (result) {
            self.publish(self.lastErrorMessage_, std::string(result->what()));
            return;
        }
        self.sudoFallbackConfirmedUnavailable_ = false;
        self.publish(self.lastErrorMessage_, std::nullopt);
        self.controller_.pipeline().forgetWrittenState(); // every fan is written again
        self.evaluatePresetRules(true);
    }));
}

// Copies the whole battery snapshot and republishes it, so observers see one change and every
// other field keeps its value.
void FanViewModel::setBatteryLowPowerMode(bool enabled) {
    BatteryStateSnapshot battery = batteryState_.value;
    battery.isLowPowerMode = enabled;
    publish(batteryState_, std::move(battery));
}

// The switch is applied optimistically, before the writer answers. previous is kept so a failed
// write can roll it back. In simulation, only the simulator is told and no toggling flag is set.
// On hardware, isTogglingLowPowerMode_ blocks further calls until the callback runs.
void FanViewModel::setLowPowerMode(bool enabled) {
    if (isTogglingLowPowerMode_.value || !isLowPowerModeAvailable_.value) {
        return; // nothing to switch: the controls say why
    }
    const bool previous = batteryState_.value.isLowPowerMode;
    setBatteryLowPowerMode(enabled);
    publish(lastErrorMessage_, std::nullopt);
    if (isSimulatedMode_.value) {
        collaborators_.sim.setLowPowerMode(enabled);
        return;
    }
    publish(isTogglingLowPowerMode_, true);
    collaborators_.writer.setLowPowerMode(
        enabled, onMainThread([previous](FanViewModel& self, WriteResult result) {
            self.publish(self.isTogglingLowPowerMode_, false);
            if (result) {
                self.setBatteryLowPowerMode(previous);
                self.publish(self.lastErrorMessage_, std::string(result->what()));
                return;
            }
            self.publishPrivilegeStatus();
            // A dedicated read-back wins over the general query. If neither is set, the optimistic
            // value stays.
            const auto& readBack = self.collaborators_.readLowPowerModeBack
                                       ? self.collaborators_.readLowPowerModeBack
                                       : self.collaborators_.isLowPowerModeEnabled;
            if (readBack) {
                self.setBatteryLowPowerMode(readBack());
            }
            self.pollTelemetry(self.isAnyUIVisible());
        }));
}

// Relies on setLowPowerMode's guards, so a toggle during a pending write or while unavailable does
// nothing.
void FanViewModel::toggleLowPowerMode() {
    setLowPowerMode(!batteryState_.value.isLowPowerMode);
}

// When leaving hardware for simulation while this session holds a manual write, the fans are first
// handed back to Auto. The nullptr callback means that result is never checked.
void FanViewModel::toggleSimulationMode() {
    if (!isSimulatedMode_.value && isAuthorized_.value && hardwareFanCount_.value > 0 &&
        controller_.pipeline().hasManualWrite()) {
        collaborators_.writer.restoreAllFansToAuto(nullptr);
    }
    publish(isSimulatedMode_, !isSimulatedMode_.value);
    if (isSimulatedMode_.value) {
        publish(privilegeStatus_, PrivilegedWriteMode::simulationOnly);
        publish(isAuthorized_, true);
        publish(lastErrorMessage_, std::nullopt);
    } else {
        publishPrivilegeStatus();
    }
    // The pipeline, manual speeds and power history are cleared, so nothing decided in one mode is
    // carried into the other before the fresh poll and evaluation.
    checkLowPowerModeAvailable();
    releaseContestedFans();
    controller_.pipeline().clear();
    publish(manualRPM_, ManualRPMMap{});
    publish(powerHistory_, std::vector<PowerHistoryPoint>{});
    pollTelemetry(false);
    evaluatePresetRules(false);
}

// In simulation the simulator owns the Low Power flag, so system notifications must not overwrite
// it.
void FanViewModel::powerStateChanged(bool isLowPowerMode) {
    if (!isSimulatedMode_.value) {
        setBatteryLowPowerMode(isLowPowerMode);
    }
}

// The power-state callback is wrapped with onMainThread, so powerStateChanged runs on the main
// thread whichever thread the subscriber calls from.
void FanViewModel::setupTerminationObserver() {
    if (auto* app = QCoreApplication::instance()) {
        terminationObserver_ =
            connect(app, &QCoreApplication::aboutToQuit, this, &FanViewModel::handleTermination);
    }
    if (collaborators_.subscribeToPowerState) {
        collaborators_.subscribeToPowerState(onMainThread(
            [](FanViewModel& self, bool enabled) { self.powerStateChanged(enabled); }));
    }
}

// hasHandledTermination_ makes this one-shot even if quit is signalled twice. Telemetry stops
// first so no poll writes after the restore. The restore is synchronous because the process is
// about to exit. In simulation the real fans are restored too, but only if hardware fans exist and
// the writer is not unauthorized.
void FanViewModel::handleTermination() {
    if (hasHandledTermination_) {
        return;
    }
    hasHandledTermination_ = true;
    stopTelemetry();
    FanWriter& writer = collaborators_.writer;
    if (isSimulatedMode_.value) {
        collaborators_.sim.resetAllToAuto();
        if (hardwareFanCount_.value > 0 &&
            writer.checkPrivilegeStatus() != PrivilegedWriteMode::unauthorized) {
            writer.restoreAllFansToAutoSynchronously(terminationRestoreSeconds);
        }
    } else if (hardwareFanCount_.value > 0) {
        writer.restoreAllFansToAutoSynchronously(terminationRestoreSeconds);
    }
}

} // namespace ventoral

// A written-down state shown as the engine's own, for drawing the panels without a machine.
#include "application/engine/EngineScenario.h"
#include "application/engine/FanViewModel.h"
#include "core/telemetry/TelemetrySnapshot.h"

namespace ventoral {

void FanViewModel::showScenario(const EngineScenario& s) {
    stopTelemetry(); // the scenario is the state now; no poll may overwrite it
    // Fans and sensors are replaced only when the scenario names them; an omitted list keeps
    // whatever was published before.
    if (s.fans) {
        publish(fans_, *s.fans);
    }
    if (s.sensors) {
        publish(sensors_, *s.sensors);
    }
    // The snapshot is built from the fans and sensors now published. So a scenario that gives
    // sensors but no cpuTemperature still shows the CPU temperature those sensors yield.
    const TelemetrySnapshot snapshot{fans_.value, sensors_.value, now()};
    publish(cpuTemperature_, s.cpuTemperature.value_or(snapshot.cpuTemperature()));
    publish(gpuTemperature_, s.gpuTemperature.value_or(snapshot.gpuTemperature()));
    publish(aneTemperature_, s.aneTemperature.value_or(snapshot.aneTemperature()));
    // Publishes a field only when the scenario gave a value for it; any field left out keeps its
    // earlier value.
    const auto optionally = [this](auto& field, const auto& value) {
        if (value) {
            publish(field, *value);
        }
    };
    optionally(batteryState_, s.battery);
    optionally(powerTelemetry_, s.power);
    optionally(batteryHealth_, s.health);
    optionally(topEnergyApps_, s.apps);
    optionally(powerHistory_, s.history);
    optionally(menuBarSettings_, s.menuBarSettings);
    optionally(activeSelection_, s.selection);
    optionally(customPresets_, s.customPresets);
    optionally(manualRPM_, s.manualRPM);
    optionally(fanAssignments_, s.fanPresets);
    // The dashboard section is part of the telemetry demand, so it goes through changeDemand with
    // its change signal rather than a plain publish.
    if (s.selectedDashboardSection) {
        changeDemand(&TelemetryDemand::dashboardSection, *s.selectedDashboardSection,
                     &FanViewModel::selectedDashboardSectionChanged);
    }
    optionally(isSimulatedMode_, s.isSimulatedMode);
    optionally(hardwareFanCount_, s.hardwareFanCount);
    optionally(isSafetyTripped_, s.isSafetyTripped);
    optionally(isLinkedManualControl_, s.isLinkedManualControl);
    optionally(isTogglingLowPowerMode_, s.isTogglingLowPowerMode);
    optionally(isAuthorizing_, s.isAuthorizing);
    optionally(fansLeftToSystemDefault_, s.fansLeftToSystemDefault);
    // The policy is published as the optional itself, not unwrapped.
    if (s.systemPolicy) {
        publish(systemPolicy_, s.systemPolicy);
    }
    if (s.temperatureAlerts) {
        publish(temperatureThresholds_, *s.temperatureAlerts);
    }
    // Alerts are worked out only after thresholds and sensors are in place, and health alerts
    // after the system policy, so both see this scenario's values.
    temperatureAlerts_ = temperatureWatch_.observe(temperatureThresholds_.value, sensors_.value);
    publishHealthAlerts();
    if (s.isPopoverShowingBatteryDetails) {
        changeDemand(&TelemetryDemand::popoverShowingBatteryDetails,
                     *s.isPopoverShowingBatteryDetails,
                     &FanViewModel::isPopoverShowingBatteryDetailsChanged);
    }
    if (s.safetyMessage) {
        publish(safetyMessage_, s.safetyMessage);
    }
    if (s.lastErrorMessage) {
        publish(lastErrorMessage_, s.lastErrorMessage);
    }
    if (s.privilegeStatus) {
        publish(privilegeStatus_, *s.privilegeStatus);
        // Any privilege status other than unauthorized counts as authorized.
        publish(isAuthorized_, *s.privilegeStatus != PrivilegedWriteMode::unauthorized);
    }
}

} // namespace ventoral

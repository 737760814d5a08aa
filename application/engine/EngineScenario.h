#pragma once

#include "application/privileged/PrivilegedWriteMode.h"
#include "core/menubar/MenuBarDisplaySettings.h"
#include "core/policy/SystemPolicy.h"
#include "core/power/AppEnergyEntry.h"
#include "core/power/BatteryStateSnapshot.h"
#include "core/power/PowerTelemetrySnapshot.h"
#include "core/presets/FanAssignment.h"
#include "core/presets/FanPresetManager.h"
#include "core/presets/PresetModel.h"
#include "core/telemetry/DashboardSection.h"
#include "core/telemetry/FanInfo.h"
#include "core/telemetry/ThermalSensor.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// A state of the engine written down, for drawing the panels without the machine behind them
// (the snapshot tool and the views' tests). Every field is optional: what is left out keeps the
// engine's own value.
struct EngineScenario {
    std::optional<std::vector<FanInfo>> fans;
    std::optional<std::vector<ThermalSensor>> sensors;
    // Without these the summaries follow from the sensors, as a poll computes them.
    std::optional<double> cpuTemperature, gpuTemperature, aneTemperature;
    std::optional<BatteryStateSnapshot> battery;
    std::optional<PowerTelemetrySnapshot> power;
    std::optional<BatteryHealthSnapshot> health;
    std::optional<std::vector<AppEnergyEntry>> apps;
    std::optional<std::vector<PowerHistoryPoint>> history;
    std::optional<MenuBarDisplaySettings> menuBarSettings;
    std::optional<ActivePresetSelection> selection;
    std::optional<std::vector<CustomCurvePreset>> customPresets;
    std::optional<ManualRPMMap> manualRPM;
    // The presets fans follow of their own, by fan index ("fanPresets").
    std::optional<FanAssignments> fanPresets;
    std::optional<DashboardSection> selectedDashboardSection;
    std::optional<bool> isSimulatedMode, isSafetyTripped, isLinkedManualControl,
        isTogglingLowPowerMode, isAuthorizing, isPopoverShowingBatteryDetails;
    std::optional<int> hardwareFanCount;
    std::optional<std::string> safetyMessage, lastErrorMessage;
    std::optional<PrivilegedWriteMode> privilegeStatus;
    // What the helper's daemon says of the machine's own policy ("systemPolicy"), and whether
    // this session left its fans to it.
    std::optional<PolicyStatus> systemPolicy;
    std::optional<bool> fansLeftToSystemDefault;
    // The user's temperature alerts ("temperatureAlerts"), judged against the scenario's sensors.
    std::optional<std::vector<TemperatureThreshold>> temperatureAlerts;
};

// Reads a scenario document; throws DecodingError naming the member that is wrong. `now` dates
// the power history, whose points are a second apart and end at `now`.
EngineScenario parseEngineScenario(std::string_view document, TimePoint now);

} // namespace ventoral

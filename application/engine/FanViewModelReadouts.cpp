// Readouts derived from the published state.
#include "application/engine/FanViewModel.h"
#include "core/menubar/MenuBarLabel.h"
#include "core/telemetry/FanAverages.h"
#include "core/telemetry/TelemetrySnapshot.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace ventoral {

// Each average is delegated to the free function of the same name over the published fans. The
// ventoral:: qualification is needed because, inside a member, the unqualified name would find the
// member itself and recurse.
float FanViewModel::averageRPM() const {
    return ventoral::averageRPM(fans_.value);
}

float FanViewModel::averageMinRPM() const {
    return ventoral::averageMinRPM(fans_.value);
}

float FanViewModel::averageMaxRPM() const {
    return ventoral::averageMaxRPM(fans_.value);
}

// The percentage also takes assumedFanDuties_. readAssumedFanDuties fills it only when some fan's
// limits are assumed on real hardware, and leaves it empty otherwise.
int FanViewModel::averageFanPercentage() const {
    return ventoral::averageFanPercentage(fans_.value, assumedFanDuties_);
}

namespace {

// Formats with the default QLocale, so large numbers are grouped the way the locale writes them,
// for example 2400 as "2,400" in an English locale.
std::string grouped(long long value) {
    return QLocale().toString(value).toStdString();
}

} // namespace

// Built afresh from the published values on every call. The GPU temperature is given only when the
// sensors include a measured GPU reading, and the battery percentage only when a battery is
// present; otherwise both are nullopt.
MenuBarLabelReadings FanViewModel::menuBarLabelReadings() const {
    const BatteryStateSnapshot& battery = batteryState_.value;
    return {
        averageFanPercentage(),
        averageRPM(),
        cpuTemperature_.value,
        hasMeasuredTemperature(sensors_.value, SensorCategory::gpu)
            ? std::optional(gpuTemperature_.value)
            : std::nullopt,
        powerTelemetry_.value.primaryMenuBarWatts(),
        battery.isPresent ? std::optional<int>(battery.percentage) : std::nullopt,
    };
}

std::string FanViewModel::menuBarLabelText() const {
    return ventoral::menuBarLabelText(menuBarSettings_.value, menuBarLabelReadings(), grouped);
}

std::string FanViewModel::menuBarLabelGuide() const {
    return ventoral::menuBarLabelGuide(menuBarSettings_.value, menuBarLabelReadings(), grouped);
}

// True when the active selection is not automatic, or when any of this session's own selections is
// not; an all-automatic set gives false.
bool FanViewModel::isManualOrCurveOverride() const {
    const auto own = ownSelections();
    return !activeSelection_.value.isAutomatic() ||
           std::any_of(own.begin(), own.end(), [](const auto& s) { return !s.isAutomatic(); });
}

std::optional<double> FanViewModel::measuredBatteryTemperature() const {
    return ventoral::measuredBatteryTemperature(batteryHealth_.value.temperatureCelsius,
                                                sensors_.value);
}

// Falls back to 32.0 when no battery temperature was measured.
double FanViewModel::batteryTemperature() const {
    return measuredBatteryTemperature().value_or(32.0);
}

PowerInfoBarState FanViewModel::powerInfoBarState() const {
    return PowerInfoBarState::make(batteryState_.value, powerTelemetry_.value);
}

std::optional<PowerFlowDiagramState> FanViewModel::powerFlowState() const {
    return PowerFlowDiagramState::resolve(batteryState_.value, powerTelemetry_.value);
}

TrioIconRenderKey FanViewModel::menuBarTrioKey(double pointSize,
                                               std::optional<bool> isDarkAppearance) const {
    return TrioMenuBarIconRenderer::makeKey(pointSize, isDarkAppearance, menuBarSettings_.value,
                                            batteryState_.value, powerTelemetry_.value,
                                            averageFanPercentage(), isManualOrCurveOverride(),
                                            collaborators_.systemIsDark);
}

} // namespace ventoral

#pragma once

#include "core/menubar/MenuBarDisplaySettings.h"
#include "core/telemetry/DashboardSection.h"

namespace ventoral {

// What the views shown now ask of the telemetry loop. The views feed it; the loop's rhythm and
// the breadth of each poll follow from it.
struct TelemetryDemand {
    bool popoverVisible = false;
    bool popoverShowingBatteryDetails = false;
    bool dashboardVisible = false;
    DashboardSection dashboardSection = DashboardSection::cooling;

    bool anyWindowVisible() const { return popoverVisible || dashboardVisible; }
    // The per-application energy list is shown.
    bool needsTopEnergyApps() const;
    // Every temperature channel is shown or offered, or the loop is not running to keep a cheap
    // list.
    bool needsAllThermalSensors(bool telemetryActive) const;

    friend bool operator==(const TelemetryDemand&, const TelemetryDemand&) = default;
};

namespace TelemetryInterval {
inline constexpr double windowShown = 2.0;
inline constexpr double active = 3.5;
inline constexpr double idle = 6.0;
} // namespace TelemetryInterval

// Seconds between polls: quickest while a window is shown, then while a preset other than Auto
// is active, a live value is in the menu bar or the simulation runs.
double desiredPollInterval(const TelemetryDemand& demand, bool isManualOrCurveOverride,
                           const MenuBarDisplaySettings& menuBar, bool isSimulated);

} // namespace ventoral

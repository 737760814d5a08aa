/*
 * Turns what the views show now into the breadth of each telemetry poll and the number of seconds
 * between polls.
 */
#include "core/control/TelemetryDemand.h"

namespace ventoral {

// The per-application energy list appears in the popover's battery details or on the dashboard's
// battery page.
bool TelemetryDemand::needsTopEnergyApps() const {
    return (popoverVisible && popoverShowingBatteryDetails) ||
           (dashboardVisible && dashboardSection == DashboardSection::batteryPower);
}

bool TelemetryDemand::needsAllThermalSensors(bool telemetryActive) const {
    // The cooling page's curve editor offers every channel to follow.
    return (dashboardVisible && (dashboardSection == DashboardSection::sensors ||
                                 dashboardSection == DashboardSection::cooling)) ||
           !telemetryActive;
}

// The first condition that matches wins: 2 seconds while any window is shown, 3.5 for an override,
// a live menu-bar value or the simulation, and 6 otherwise.
double desiredPollInterval(const TelemetryDemand& demand, bool isManualOrCurveOverride,
                           const MenuBarDisplaySettings& m, bool isSimulated) {
    if (demand.anyWindowVisible()) {
        return TelemetryInterval::windowShown;
    }
    if (isManualOrCurveOverride) {
        return TelemetryInterval::active;
    }
    if (m.showCPUTemp || m.showGPUTemp || m.showRPM || m.showPowerWatts ||
        (m.iconStyle == MenuBarIconStyle::trioRing &&
         m.trioCenterSlot == TrioCenterSlot::powerWatts)) {
        return TelemetryInterval::active;
    }
    return isSimulated ? TelemetryInterval::active : TelemetryInterval::idle;
}

} // namespace ventoral

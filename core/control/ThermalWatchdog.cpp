#include "core/control/ThermalWatchdog.h"

#include "core/common/Format.h"
#include "core/control/ThermalPolicy.h"

#include <algorithm>
#include <cmath>

namespace ventoral::ThermalWatchdog {

std::string message(double cpuCelsius) {
    return "Thermal Watchdog: CPU hit " + cformat("%.1f", cpuCelsius) +
           "\u00B0C! Restoring Auto cooling.";
}

bool fansAlreadyHigh(const std::vector<FanInfo>& fans) {
    if (fans.empty()) {
        return false;
    }
    for (const FanInfo& f : fans) {
        if (!std::isfinite(f.minRPM) || !std::isfinite(f.maxRPM) || !std::isfinite(f.currentRPM) ||
            !(f.maxRPM > f.minRPM)) {
            return false;
        }
        // In single precision, as the fans report, compared in double.
        const float fraction = (std::max(std::min(f.currentRPM, f.maxRPM), f.minRPM) - f.minRPM) /
                               (f.maxRPM - f.minRPM);
        if (static_cast<double>(fraction) < ThermalPolicy::fansHighFraction) {
            return false;
        }
    }
    return true;
}

WatchdogStep check(const WatchdogState& current, const WatchdogReading& reading) {
    if (reading.cpuCelsius >= ThermalPolicy::tripCelsius) {
        const bool automatic = reading.selection.isAutomatic();
        const bool maxHolds =
            reading.selection == ActivePresetSelection::builtin(BuiltinPresetType::max) &&
            reading.isAuthorized;
        if (fansAlreadyHigh(reading.fans) || automatic || maxHolds) {
            return {current, false};
        }
        return {{true, message(reading.cpuCelsius)}, true};
    }
    if (reading.cpuCelsius < ThermalPolicy::rearmCelsius && current.tripped) {
        return {{}, false};
    }
    return {current, false};
}

} // namespace ventoral::ThermalWatchdog

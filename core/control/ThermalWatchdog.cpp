/*
 * Pure checks for the thermal watchdog, which hands the fans back to Auto when the CPU reaches the
 * trip temperature and re-arms once it falls below the re-arm temperature. `check` takes the
 * caller's state and one reading and returns the next state along with whether to switch. It holds
 * off when the fans are already high or every fan is automatic, or is authorized and on Max.
 */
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

// Each speed is clamped into its range before the share is taken. For 1000–5000: 4500 gives 0.875,
// which is high; 4300 gives 0.825, which is not.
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

WatchdogStep check(const WatchdogState& current, const WatchdogReading& reading,
                   const std::vector<ActivePresetSelection>& fanSelections) {
    if (reading.cpuCelsius >= ThermalPolicy::tripCelsius) {
        const std::vector<ActivePresetSelection> selections =
            fanSelections.empty() ? std::vector{reading.selection} : fanSelections;
        const bool automatic = std::all_of(selections.begin(), selections.end(),
                                           [](const auto& s) { return s.isAutomatic(); });
        // Fans at full speed and fans left to their drivers: nothing more to do.
        const bool maxHolds = reading.isAuthorized &&
                              std::all_of(selections.begin(), selections.end(), [](const auto& s) {
                                  return s.isAutomatic() || s == ActivePresetSelection::builtin(
                                                                     BuiltinPresetType::max);
                              });
        // Otherwise the switch is asked for on every hot reading, even one that comes while the
        // watchdog is already tripped.
        if (fansAlreadyHigh(reading.fans) || automatic || maxHolds) {
            return {current, false};
        }
        return {{true, message(reading.cpuCelsius)}, true};
    }
    // Between the re-arm and trip temperatures the state holds, so a tripped watchdog stays
    // tripped until the CPU cools below the re-arm mark.
    if (reading.cpuCelsius < ThermalPolicy::rearmCelsius && current.tripped) {
        return {{}, false};
    }
    return {current, false};
}

} // namespace ventoral::ThermalWatchdog

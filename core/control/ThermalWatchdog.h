#pragma once

#include "core/presets/PresetModel.h"
#include "core/telemetry/FanInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace ventoral {

// The watchdog's state: whether it has intervened and the CPU has not cooled since, and what it
// said when it did.
struct WatchdogState {
    bool tripped = false;
    std::optional<std::string> message;
    friend bool operator==(const WatchdogState&, const WatchdogState&) = default;
};

// What one check sees.
struct WatchdogReading {
    double cpuCelsius = 0;
    ActivePresetSelection selection = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
    bool isAuthorized = false;
    std::vector<FanInfo> fans;
};

// One check's outcome: the state after it, and whether the fans go back to Auto now.
struct WatchdogStep {
    WatchdogState state;
    bool switchToAutomatic = false;
    friend bool operator==(const WatchdogStep&, const WatchdogStep&) = default;
};

// Hands the fans back when a slow preset lets the CPU get too hot, and re-arms once it has
// cooled. Pure: the caller keeps the state and carries out the switch.
namespace ThermalWatchdog {
// "Thermal Watchdog: CPU hit 96.3°C! Restoring Auto cooling."
std::string message(double cpuCelsius);
// Every fan turns at the fans-high share of its range or more; an empty list, or a fan with
// unusable bounds, is not.
bool fansAlreadyHigh(const std::vector<FanInfo>& fans);
// `fanSelections`: what each fan follows, where some follow a preset of their own; empty: every
// fan follows the reading's selection.
WatchdogStep check(const WatchdogState& current, const WatchdogReading& reading,
                   const std::vector<ActivePresetSelection>& fanSelections = {});
} // namespace ThermalWatchdog

} // namespace ventoral

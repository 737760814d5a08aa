#pragma once

#include "application/ui/DetailRowsPresenter.h"
#include "application/ui/Palette.h"
#include "core/power/BatteryStateSnapshot.h"
#include "core/power/PowerTelemetrySnapshot.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

namespace BatteryPowerPageText {
inline constexpr std::string_view subtitle =
    "Real-time power rail telemetry, energy flow breakdown, and pack health";
inline constexpr std::string_view lowPowerOff = "Low Power Mode";
inline constexpr std::string_view lowPowerOn = "Low Power: On";
inline constexpr std::string_view batterySettings = "Battery Settings\u2026";
inline constexpr std::string_view maxCapacity = "Max Capacity";
inline constexpr std::string_view flowTitle = "Real-Time Power Flow";
inline constexpr std::string_view flowDescription =
    "Proportional Sankey distribution across DC input, battery pack charging/discharging, "
    "built-in display backlight, USB-C ports, and residual system load.";
inline constexpr std::string_view historyTitle = "Power History (Last 60 Seconds)";
inline constexpr std::string_view healthTitle = "Battery Health";
inline constexpr std::string_view electricalTitle = "Electrical & Adapter";
inline constexpr std::string_view appsTitle = "High Energy Impact Applications";
inline constexpr std::string_view appsDescription =
    "Sampled from per-process CPU energy counters over a rolling window.";
} // namespace BatteryPowerPageText

// The page header's Low Power Mode button, off and on.
struct LowPowerHeaderButton {
    std::string title;
    RoleColor symbolColor;
    bool on = false;
    friend bool operator==(const LowPowerHeaderButton&, const LowPowerHeaderButton&) = default;
};

// The battery overview's row.
struct BatteryOverview {
    std::string symbol;
    ColorRole tileColor = ColorRole::blue;
    std::optional<std::string> conditionBadge;
    ColorRole conditionColor = ColorRole::green;
    std::optional<int> maxCapacityPercent;
    friend bool operator==(const BatteryOverview&, const BatteryOverview&) = default;
};

namespace BatteryPowerPage {

LowPowerHeaderButton lowPowerButton(bool isLowPowerMode);
// The warm plate under the button while Low Power Mode is on.
QColor lowPowerOnFill();
BatteryOverview overview(const BatteryStateSnapshot& battery, const BatteryHealthSnapshot& health);
// The adapter's rated watts and charging port, whichever are known, joined by " · ".
std::string adapterDescription(const PowerTelemetrySnapshot& power);
std::vector<PanelDetailRowModel> batteryHealthRows(const BatteryStateSnapshot& battery,
                                                   const BatteryHealthSnapshot& health);
// Whether there is an adapter to speak of: a battery it would charge, or anything measured of
// one. A desktop that lists no power supply has neither, and shows no adapter rows.
bool knowsAdapter(const BatteryStateSnapshot& battery, const PowerTelemetrySnapshot& power);
std::vector<PanelDetailRowModel> electricalAndAdapterRows(const BatteryStateSnapshot& battery,
                                                          const PowerTelemetrySnapshot& power,
                                                          const BatteryHealthSnapshot& health);

} // namespace BatteryPowerPage
} // namespace ventoral

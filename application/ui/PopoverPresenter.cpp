/*
 * Turns engine, battery, power and preset state into ready-to-draw models for the popover panel:
 * texts, colour roles, pills, the manual slider, the Low Power Mode button, the footer menu and
 * the battery detail rows. Each function is pure: it reads only its arguments and the PopoverText
 * constants and returns a fresh value, so functions can be called in any order. Missing or
 * non-finite numbers come out as PowerText::missingValue rather than as a formatted number.
 */
#include "application/ui/PopoverPresenter.h"

#include "application/ui/BatteryPowerPagePresenter.h"
#include "core/common/Format.h"
#include "core/power/PowerFormatters.h"

#include <algorithm>
#include <cmath>

namespace ventoral::Popover {
namespace {

// The value is rounded by roundHalfAway before "%.0f" prints it; NaN or infinity skip formatting
// and give the missing-value text.
std::string wholeNumber(double value) {
    return std::isfinite(value) ? cformat("%.0f", roundHalfAway(value)) : PowerText::missingValue;
}

// A temperature in whole degrees; one that is not there reads as "—" alone.
std::string degrees(double celsius) {
    return std::isfinite(celsius) ? wholeNumber(celsius) + "\u00B0C" : PowerText::missingValue;
}

bool isAuto(const ActivePresetSelection& selection) {
    return selection.isAutomatic();
}

} // namespace

ColorRole batteryAccent(const BatteryStateSnapshot& b) {
    // The checks run in priority order: an absent battery is secondary, and Low Power Mode shows
    // orange even while charging. Otherwise charge decides, and exactly 20 percent already counts
    // as red.
    if (!b.isPresent) {
        return ColorRole::secondary;
    }
    if (b.isLowPowerMode) {
        return ColorRole::orange;
    }
    if (b.isCharging) {
        return ColorRole::green;
    }
    return b.percentage > 20 ? ColorRole::primary : ColorRole::red;
}

std::string versionText(std::string_view applicationId, const std::optional<std::string>& version) {
    // The version is shown only for this application's own ID and a non-empty string; anything
    // else falls back to the fixed text.
    if (applicationId == PopoverText::applicationId && version && !version->empty()) {
        return "v" + *version;
    }
    return std::string(PopoverText::fallbackVersion);
}

std::optional<int> healthCapsule(const BatteryHealthSnapshot& health) {
    auto percent = health.displayMaximumCapacityPercent();
    // A capsule appears only at 99 percent or less; 100 or more, or no figure at all, gives none.
    return percent && *percent <= 99 ? percent : std::nullopt;
}

CoolingHeader coolingHeader(const ActivePresetSelection& selection, bool isSimulatedMode,
                            int averageFanPercentage, float averageRPM, double cpuTemperature,
                            double gpuTemperature, bool hovered) {
    CoolingHeader h;
    h.accent = isAuto(selection) ? ColorRole::blue : ColorRole::teal;
    // Hover only raises the circle's opacity from 0.12 to 0.18; the accent is blue in automatic
    // mode and teal otherwise.
    h.circleOpacity = hovered ? 0.18 : 0.12;
    h.title = std::string(PopoverText::coolingPrefix) + std::to_string(averageFanPercentage) + "%";
    h.showsSimBadge = isSimulatedMode;
    h.rpmText = wholeNumber(averageRPM) + " RPM";
    h.cpuText = "CPU " + degrees(cpuTemperature);
    // The CPU turns orange only above 78 degrees, so 78.0 stays secondary and NaN compares false;
    // the GPU keeps the default colour whatever its reading.
    h.cpuColor = cpuTemperature > 78 ? ColorRole::orange : ColorRole::secondary;
    h.gpuText = "GPU " + degrees(gpuTemperature);
    return h;
}

bool showsAuthorizationPill(bool isSimulatedMode, int hardwareFanCount, bool isAuthorized) {
    // Shown only on real hardware with at least one fan that has not yet been authorized.
    return !isSimulatedMode && hardwareFanCount >= 1 && !isAuthorized;
}

std::string safetyText(const std::optional<std::string>& safetyMessage) {
    return safetyMessage ? *safetyMessage : std::string(PopoverText::safetyFallback);
}

std::string systemDefaultText(const std::optional<PolicyStatus>& status, bool leftToIt) {
    // Empty when there is no status or the system policy is not in effect.
    if (!status || !status->inEffect) {
        return {};
    }
    // Leaving fans to the system wins over the run count, so this text appears even when no fan
    // runs.
    if (leftToIt) {
        return std::string(PopoverText::systemDefaultLeftPrefix) + status->preset;
    }
    const std::size_t runs = status->fansRun();
    if (runs == 0) {
        return {};
    }
    // The noun follows the total fan count, not the running count: one fan of one reads "runs 1 of
    // 1 fan", but one of seven reads "fans".
    return std::string(PopoverText::systemDefaultRunsPrefix) + status->preset + ") runs " +
           std::to_string(runs) + " of " + std::to_string(status->fans.size()) +
           (status->fans.size() == 1 ? " fan" : " fans");
}

std::string healthAlertText(const std::vector<HealthAlert>& alerts) {
    if (alerts.empty()) {
        return {};
    }
    // One alert gives its message alone; three give the first message and " (and 2 more)".
    const std::size_t more = alerts.size() - 1;
    return alerts.front().message + (more == 0 ? "" : PopoverText::moreAlerts(more));
}

std::vector<PresetPill> builtinPills(const ActivePresetSelection& selection, ColorScheme scheme) {
    std::vector<PresetPill> pills;
    // One pill per built-in type, in the order allBuiltinPresetTypes lists them; a type is active
    // only when the selection is built-in and names that type.
    for (BuiltinPresetType type : allBuiltinPresetTypes) {
        const bool active = selection.kind() == ActivePresetSelection::Kind::builtin &&
                            selection.builtinType() == type;
        PresetPill pill{std::string(rawValue(type)),
                        std::string(iconName(type)),
                        {ColorRole::primary, scheme == ColorScheme::dark ? 0.08 : 0.055},
                        ColorRole::accent,
                        ColorRole::primary,
                        active};
        // An active pill trades the faint primary plate for a full accent fill with white icon and
        // title.
        if (active) {
            pill.fill = {ColorRole::accent, 1};
            pill.iconColor = pill.titleColor = ColorRole::white;
        }
        pills.push_back(std::move(pill));
    }
    return pills;
}

std::vector<PresetPill> customPills(const std::vector<CustomCurvePreset>& presets,
                                    const ActivePresetSelection& selection, ColorScheme scheme) {
    std::vector<PresetPill> pills;
    for (const CustomCurvePreset& preset : presets) {
        // Custom pills match by preset id, so every preset sharing the selected id is marked
        // active; they use indigo and a fixed chart symbol.
        const bool active = selection.kind() == ActivePresetSelection::Kind::custom &&
                            selection.customId() == preset.id;
        PresetPill pill{preset.name,
                        "chart.xyaxis.line",
                        {ColorRole::primary, scheme == ColorScheme::dark ? 0.07 : 0.05},
                        ColorRole::indigo,
                        ColorRole::primary,
                        active};
        if (active) {
            pill.fill = {ColorRole::indigo, 1};
            pill.iconColor = pill.titleColor = ColorRole::white;
        }
        pills.push_back(std::move(pill));
    }
    return pills;
}

std::optional<ManualSliderSection> manualSlider(const std::vector<FanInfo>& fans,
                                                const ActivePresetSelection& selection,
                                                double sliderRPM) {
    if (fans.empty()) {
        return std::nullopt;
    }
    const FanInfo& fan = fans.front();
    const bool manual = selection.kind() == ActivePresetSelection::Kind::manualFixed;
    // The first fan listed drives the slider. The upper bound is kept at least one RPM above the
    // lower so the range is never empty: min 1200 and max 1200 give upper 1201. Reset shows in any
    // mode but automatic, and animation of external changes stops only in manualFixed.
    return ManualSliderSection{fan.id,
                               fan.minRPM,
                               std::max(double{fan.maxRPM}, double{fan.minRPM} + 1),
                               wholeNumber(sliderRPM) + " RPM",
                               manual ? ColorRole::teal : ColorRole::secondary,
                               !isAuto(selection),
                               !manual};
}

LowPowerButton lowPowerButton(bool isLowPowerMode, bool isToggling, ColorScheme, bool available) {
    LowPowerButton b;
    b.on = isLowPowerMode;
    // A click asks for the opposite of the current state, and the state text is blank while a
    // toggle is in progress; the scheme argument is not used.
    b.requests = !isLowPowerMode;
    b.symbol = isLowPowerMode ? "battery.100percent.circle.fill" : "leaf.fill";
    b.symbolColor =
        isLowPowerMode ? RoleColor{ColorRole::black, 0.88} : RoleColor{ColorRole::yellow, 1};
    b.tooltip = std::string(isLowPowerMode ? PopoverText::disableLowPowerTooltip
                                           : PopoverText::enableLowPowerTooltip);
    b.showsProgress = isToggling;
    b.stateText = isToggling ? ""
                             : std::string(isLowPowerMode ? PopoverText::lowPowerOn
                                                          : PopoverText::lowPowerOff);
    // Unavailability overrides only enabled, opacity and tooltip; symbol and state text still
    // follow the current mode.
    if (!available) {
        b.enabled = false;
        b.opacity = PopoverText::unavailableOpacity;
        b.tooltip = std::string(PopoverText::lowPowerUnavailableTooltip);
    }
    return b;
}

RoleColor lowPowerOffFill(ColorScheme scheme) {
    // These are the same opacities as an inactive built-in pill's plate.
    return {ColorRole::primary, scheme == ColorScheme::dark ? 0.08 : 0.055};
}

std::vector<PopoverMenuItem> footerMenu(bool isSimulatedMode, bool hasBatterySettings) {
    using A = PopoverMenuItem::Action;
    // The order is fixed: three dashboard entries, then the simulation toggle, whose title names
    // the mode it would switch to.
    std::vector<PopoverMenuItem> items{
        {"Cooling & Fans\u2026", "fanblades.fill", A::openDashboard, DashboardSection::cooling,
         false},
        {"Battery & Power\u2026", "bolt.batteryblock.fill", A::openDashboard,
         DashboardSection::batteryPower, false},
        {"Menu Bar & Icon\u2026", "menubar.rectangle", A::openDashboard, DashboardSection::menuBar,
         false},
        isSimulatedMode
            ? PopoverMenuItem{"Use Real Hardware", "cpu", A::toggleSimulation, std::nullopt, false}
            : PopoverMenuItem{"Simulate Hardware", "wand.and.stars", A::toggleSimulation,
                              std::nullopt, false},
    };
    // Hidden where no desktop power settings are installed, rather than failing.
    if (hasBatterySettings) {
        items.push_back({"System Battery Settings\u2026", "battery.100percent", A::batterySettings,
                         std::nullopt, false});
    }
    // Quit always comes last and is the only item marked destructive.
    items.push_back({"Quit Ventoral Controller", "power", A::quit, std::nullopt, true});
    return items;
}

std::vector<PanelDetailRowModel> buildBatteryDetailRows(const BatteryStateSnapshot& battery,
                                                        const PowerTelemetrySnapshot& power,
                                                        const BatteryHealthSnapshot& health,
                                                        const GroupedInteger& grouped) {
    using T = BatteryTintRole;
    std::vector<PanelDetailRowModel> rows;
    const auto add = [&rows](std::string id, std::string label, std::string value, T tint) {
        rows.push_back({std::move(id), std::move(label), std::move(value), tint});
    };
    // Rows are appended in this fixed order, each only when its reading exists, with stable ids
    // for the view to key on.
    if (power.systemWatts) {
        add("sys_w", "System Load", PowerFormatters::watts(*power.systemWatts), T::primary);
    }
    // Adapter readings under 1 W are shown only while the computer is connected to power.
    if (power.adapterInputWatts && (*power.adapterInputWatts >= 1 || battery.isConnectedToPower)) {
        add("in_w", "Adapter Input", PowerFormatters::watts(*power.adapterInputWatts), T::primary);
    }
    if (auto rail = power.signedBatteryWatts()) {
        // A dead band of ±0.25 W treats small rail readings as idle: −3.2 W reads as minus sign
        // and 3.2 W with caution tint, and 0.1 W has no sign and a secondary tint.
        const bool in = *rail > 0.25, out = *rail < -0.25;
        add("bat_w", "Battery Rail",
            std::string(in    ? "+"
                        : out ? PowerText::minusSign
                              : "") +
                PowerFormatters::watts(std::fabs(*rail)),
            in    ? T::positive
            : out ? T::caution
                  : T::secondary);
    }
    // Tiny display and SoC readings, under 0.05 W and 0.1 W, are left out.
    if (power.displayWatts && *power.displayWatts >= 0.05) {
        add("disp_w", "Display Backlight", PowerFormatters::watts(*power.displayWatts), T::primary);
    }
    if (power.socPackageWatts && *power.socPackageWatts >= 0.1) {
        add("soc_w", "SoC Package", PowerFormatters::watts(*power.socPackageWatts), T::primary);
    }
    for (const USBPortPower& port : power.usbPorts) {
        const std::string channel = std::to_string(port.channel);
        std::string value = PowerText::missingValue;
        if (std::isfinite(port.watts)) {
            // Negative port readings are shown as 0. At 100 W and above decimals are dropped, so
            // 120.4 reads "120 W" and 4.56 reads "4.6 W". Two ports on the same channel would
            // share the id "usb_<channel>".
            const double w = std::max(port.watts, 0.0);
            value = w >= 100 ? cformat("%.0f W", w) : cformat("%.1f W", w);
        }
        add("usb_" + channel,
            port.deviceName && !port.deviceName->empty() ? *port.deviceName
                                                         : "USB-C Port " + channel,
            value, T::primary);
    }
    // The adapter description row needs a connection and at least a rated wattage or a port type
    // to describe.
    if (battery.isConnectedToPower && (power.adapterRatedWatts || power.chargingPortType)) {
        add("adapter_info", "Power Adapter", BatteryPowerPage::adapterDescription(power),
            T::primary);
    }
    if (power.batteryVolts) {
        add("volts", "Pack Voltage",
            std::isfinite(*power.batteryVolts) ? cformat("%.2f V", *power.batteryVolts)
                                               : PowerText::missingValue,
            T::primary);
    }
    if (power.batteryAmps) {
        add("amps", "Pack Current", PowerFormatters::amps(*power.batteryAmps), T::primary);
    }
    if (auto percent = health.displayMaximumCapacityPercent()) {
        // Capacity reads as a percent, plus " · <grouped> mAh" when the design figure in mAh is
        // known.
        std::string value = std::to_string(*percent) + "%";
        if (health.maximumCapacityMAh) {
            value += " \u00B7 " + grouped(*health.maximumCapacityMAh) + " mAh";
        }
        add("health_cap", "Maximum Capacity", value, T::primary);
    }
    if (health.condition) {
        // Only the normal condition is tinted positive; every other condition is tinted caution.
        const bool normal = *health.condition == BatteryCondition::normal;
        add("cond", "Condition", std::string(rawValue(*health.condition)),
            normal ? T::positive : T::caution);
    }
    if (health.cycleCount) {
        add("cycles", "Cycle Count", grouped(*health.cycleCount), T::primary);
    }
    if (health.temperatureCelsius) {
        add("bat_temp", "Battery Temp",
            std::isfinite(*health.temperatureCelsius)
                ? cformat("%.1f \u00B0C", *health.temperatureCelsius)
                : PowerText::missingValue,
            T::primary);
    }
    // Uptime is the one row always added, and it is always last.
    add("uptime", "System Uptime", PowerDurationFormatter::uptime(health.uptimeSeconds),
        T::primary);
    return rows;
}

} // namespace ventoral::Popover

/*
 * Supplies the menu bar settings page: fixed row descriptions with key, icon, colour, title and
 * help; each picker field's options and current choice; a settings copy with one picked option
 * applied; and render keys and colours for the small preview icons. options, selected and with
 * name picker fields by the same strings as the settings maps. An unknown field yields an empty
 * list, an empty string or nullopt respectively. Options are identified by raw name, so a name
 * from options or selected can be passed straight to with.
 */
#include "application/ui/MenuBarPagePresenter.h"

#include <algorithm>

namespace ventoral::MenuBarPage {
namespace {

// One option per enum value, in array order, pairing the raw name the page sends back with the
// title it shows.
template <typename Enum, std::size_t N>
std::vector<MenuBarOption> optionsOf(const std::array<Enum, N>& all) {
    std::vector<MenuBarOption> list;
    for (Enum value : all) {
        list.push_back({std::string(rawValue(value)), std::string(title(value))});
    }
    return list;
}

// Linear match on raw name; nullopt when no value matches.
template <typename Enum, std::size_t N>
std::optional<Enum> parse(const std::array<Enum, N>& all, const std::string& raw) {
    for (Enum value : all) {
        if (rawValue(value) == raw) {
            return value;
        }
    }
    return std::nullopt;
}

// Sets `member` to the option when it names one of `all`.
template <typename Enum, std::size_t N>
bool assign(Enum& member, const std::array<Enum, N>& all, const std::string& option) {
    // An unknown option leaves member unchanged and returns false.
    const auto parsed = parse(all, option);
    if (parsed) {
        member = *parsed;
    }
    return parsed.has_value();
}

} // namespace

MenuBarSettingRow showIconRow() {
    return {"showIcon", "sparkles.rectangle.stack.fill", ColorRole::indigo, "Show Menu Bar Icon",
            "Display the status icon alongside any enabled text metrics"};
}

MenuBarSettingRow iconStyleRow() {
    return {"iconStyle", "circle.hexagongrid.fill", ColorRole::blue, "Icon Style",
            "Trio Ring combines battery arc, center metric, and fan dots in one compact glyph"};
}

MenuBarSettingRow trayIconPanelRow() {
    return {"trayIconPanel", "circle.lefthalf.filled", ColorRole::purple, "Tray icon for",
            "Draw the icon for the panel it sits on; Automatic asks the desktop"};
}

// These rows apply only while showsTrioRows holds, that is, while the icon style is trioRing.
std::vector<MenuBarSettingRow> trioRows() {
    return {{"trioTopStyle", "battery.100percent.bolt", ColorRole::green, "Top Ring Indicator",
             "What appears in the top gap of the outer battery ring"},
            {"trioCenterSlot", "scope", ColorRole::teal, "Center Slot",
             "Choose the glyph or live numeric reading inside the ring"},
            {"trioBottomStyle", "ellipsis", ColorRole::cyan, "Bottom Fan Indicator",
             "Displays live fan speed percentage underneath the battery arc"}};
}

bool showsTrioRows(const MenuBarDisplaySettings& settings) {
    return settings.iconStyle == MenuBarIconStyle::trioRing;
}

std::vector<MenuBarSettingRow> readoutRows() {
    return {{"showPowerWatts", "bolt.fill", ColorRole::orange, "System Power (W)",
             "Live system wattage (PSTR)"},
            {"showBatteryPercent", "battery.100percent", ColorRole::green, "Battery Percentage (%)",
             "Current battery state of charge"},
            {"showPercentage", "percent", ColorRole::teal, "Fan Speed Percentage (%)",
             "Average fan speed across active blowers"},
            {"showRPM", "gauge.with.needle", ColorRole::blue, "Fan Speed (RPM)",
             "Exact rotational speed in revolutions per minute"},
            {"showCPUTemp", "cpu", ColorRole::red, "CPU Temperature (\u00B0C)",
             "Average CPU die temperature"},
            {"showGPUTemp", "display", ColorRole::purple, "GPU Temperature (\u00B0C)",
             "Peak GPU cluster temperature"}};
}

std::vector<MenuBarOption> options(const std::string& field) {
    if (field == "iconStyle") {
        return optionsOf(allMenuBarIconStyles);
    }
    if (field == "trioTopStyle") {
        return optionsOf(allTrioTopBatteryStyles);
    }
    if (field == "trioCenterSlot") {
        return optionsOf(allTrioCenterSlots);
    }
    if (field == "trioBottomStyle") {
        return optionsOf(allTrioBottomStyles);
    }
    if (field == "trayIconPanel") {
        return optionsOf(allTrayIconPanels);
    }
    return {};
}

std::string selected(const MenuBarDisplaySettings& settings, const std::string& field) {
    if (field == "iconStyle") {
        return std::string(rawValue(settings.iconStyle));
    }
    if (field == "trioTopStyle") {
        return std::string(rawValue(settings.trioTopStyle));
    }
    if (field == "trioCenterSlot") {
        return std::string(rawValue(settings.trioCenterSlot));
    }
    if (field == "trioBottomStyle") {
        return std::string(rawValue(settings.trioBottomStyle));
    }
    if (field == "trayIconPanel") {
        return std::string(rawValue(settings.trayIconPanel));
    }
    return {};
}

// Works on a copy, so the given settings never change. nullopt means the field or option was not
// recognised; otherwise only the named field differs from the input.
std::optional<MenuBarDisplaySettings> with(const MenuBarDisplaySettings& settings,
                                           const std::string& field, const std::string& option) {
    MenuBarDisplaySettings copy = settings;
    bool known = false;
    if (field == "iconStyle") {
        known = assign(copy.iconStyle, allMenuBarIconStyles, option);
    } else if (field == "trioTopStyle") {
        known = assign(copy.trioTopStyle, allTrioTopBatteryStyles, option);
    } else if (field == "trioCenterSlot") {
        known = assign(copy.trioCenterSlot, allTrioCenterSlots, option);
    } else if (field == "trioBottomStyle") {
        known = assign(copy.trioBottomStyle, allTrioBottomStyles, option);
    } else if (field == "trayIconPanel") {
        known = assign(copy.trayIconPanel, allTrayIconPanels, option);
    }
    return known ? std::optional(copy) : std::nullopt;
}

TrioIconRenderKey iconStyleMiniatureKey(const MenuBarDisplaySettings& settings,
                                        const BatteryStateSnapshot& battery,
                                        const PowerTelemetrySnapshot& power, int fanPercentage,
                                        bool isManualOverride, bool dark) {
    // The preview draws the fan at no less than 35 percent: a reading of 10 becomes 35, while 60
    // stays 60.
    return TrioMenuBarIconRenderer::makeKey(22, dark, settings, battery, power,
                                            std::max(fanPercentage, 35), isManualOverride);
}

TrioIconRenderKey variantMiniatureKey(const MenuBarDisplaySettings& variant,
                                      const BatteryStateSnapshot& battery,
                                      const PowerTelemetrySnapshot& power, int fanPercentage,
                                      bool isManualOverride, bool dark) {
    BatteryStateSnapshot shown = battery;
    // For the smart top style on a battery that is neither charging nor connected, the preview is
    // drawn as charging and connected. Other styles, and batteries already charging or on power,
    // pass through unchanged.
    if (variant.trioTopStyle == TrioTopBatteryStyle::smart && !battery.isCharging &&
        !battery.isConnectedToPower) {
        shown.isCharging = true;
        shown.isConnectedToPower = true;
    }
    // The fan floor here is 50, so 20 becomes 50.
    return TrioMenuBarIconRenderer::makeKey(23, dark, variant, shown, power,
                                            std::max(fanPercentage, 50), isManualOverride);
}

// Only the dark and light panel options settle the shade; any other option returns nullopt,
// leaving the choice to the caller.
std::optional<bool> panelOptionIsDark(const std::string& option) {
    if (option == rawValue(TrayIconPanel::darkPanel)) {
        return true;
    }
    if (option == rawValue(TrayIconPanel::lightPanel)) {
        return false;
    }
    return std::nullopt;
}

double fanMiniatureRPM(double averageRPM) {
    // Never below fanMiniatureMinimumRPM, so an average of 0 is shown at that minimum.
    return std::max(averageRPM, fanMiniatureMinimumRPM);
}

RoleColor fanMiniatureColor(bool dark) {
    return dark ? RoleColor{ColorRole::white, 0.92} : RoleColor{ColorRole::black, 0.85};
}

} // namespace ventoral::MenuBarPage

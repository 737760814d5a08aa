/*
 * Converts the status item's display settings to and from JSON, and gives each choice enum a
 * stored raw name and a picker title. One table per enum pairs each case with both strings:
 * rawValue and title index it by the case's value, while decodeChoice scans it by raw name. toJson
 * writes every member but leaves trayIconPanel out at its default. menuBarDisplaySettingsFromJson
 * starts from the defaults, overwrites only the members that are present and non-null, and rejects
 * a non-empty object that shares no member name with the settings.
 */
#include "core/menubar/MenuBarDisplaySettings.h"

#include <string>

namespace ventoral {
namespace {

// One row of a name table: the enum case, the string stored in JSON, and the caption shown in the
// settings pickers.
template <typename E> struct Names {
    E value;
    const char* raw;
    const char* title;
};

// Rows must stay in the enum's declaration order, because lookup uses the case's underlying value
// as the row index.
constexpr Names<MenuBarIconStyle> iconStyles[] = {
    {MenuBarIconStyle::trioRing, "trioRing", "Trio Ring"},
    {MenuBarIconStyle::fanBlades, "fanBlades", "Classic Fan"},
};
constexpr Names<TrioTopBatteryStyle> topStyles[] = {
    {TrioTopBatteryStyle::smart, "smart", "Bolt / Plug"},
    {TrioTopBatteryStyle::percentage, "percentage", "Battery %"},
    {TrioTopBatteryStyle::ringOnly, "ringOnly", "Ring Only"},
};
constexpr Names<TrioCenterSlot> centerSlots[] = {
    {TrioCenterSlot::fanGlyph, "fanGlyph", "Fan Icon"},
    {TrioCenterSlot::powerWatts, "powerWatts", "Power (W)"},
    {TrioCenterSlot::batteryPercent, "batteryPercent", "Battery %"},
    {TrioCenterSlot::fanPercent, "fanPercent", "Fan %"},
};
constexpr Names<TrioBottomStyle> bottomStyles[] = {
    {TrioBottomStyle::dots, "dots", "4 Dots"},
    {TrioBottomStyle::arc, "arc", "Fan Arc"},
    {TrioBottomStyle::hidden, "hidden", "Hidden"},
};
constexpr Names<TrayIconPanel> trayPanels[] = {
    {TrayIconPanel::automatic, "automatic", "Automatic"},
    {TrayIconPanel::darkPanel, "darkPanel", "Dark panel"},
    {TrayIconPanel::lightPanel, "lightPanel", "Light panel"},
};

// Finds a case's row in constant time. For example, TrioCenterSlot::batteryPercent has value 2, so
// it reads the third row.
template <typename E, std::size_t N> const Names<E>& lookup(const Names<E> (&table)[N], E value) {
    return table[static_cast<std::size_t>(value)];
}

constexpr std::string_view context = "MenuBarDisplaySettings";

// Treats a null member the same as a missing one, so both leave the field at its default.
const Json* presentMember(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

void decodeFlag(const Json& json, const char* key, bool& field) {
    if (const Json* value = presentMember(json, key)) {
        // The path given for messages is the context joined to the key, such as
        // "MenuBarDisplaySettings.showRPM".
        field = json::decodeBool(*value, std::string(context) + "." + key);
    }
}

template <typename E, std::size_t N>
void decodeChoice(const Json& json, const char* key, const Names<E> (&table)[N], E& field) {
    const Json* value = presentMember(json, key);
    if (!value) {
        return;
    }
    auto raw = json::decodeString(*value, std::string(context) + "." + key);
    // Matching is exact and case-sensitive against the raw names, and the first equal row wins.
    for (const auto& row : table) {
        if (raw == row.raw) {
            field = row.value;
            return;
        }
    }
    // A string that names no case fails the whole record instead of falling back to the default.
    throw DecodingError(std::string(context) + "." + key + ": unknown value \"" + raw + "\"");
}

} // namespace

std::string_view rawValue(MenuBarIconStyle v) {
    return lookup(iconStyles, v).raw;
}
std::string_view rawValue(TrioTopBatteryStyle v) {
    return lookup(topStyles, v).raw;
}
std::string_view rawValue(TrioCenterSlot v) {
    return lookup(centerSlots, v).raw;
}
std::string_view rawValue(TrioBottomStyle v) {
    return lookup(bottomStyles, v).raw;
}
std::string_view rawValue(TrayIconPanel v) {
    return lookup(trayPanels, v).raw;
}
std::string_view title(MenuBarIconStyle v) {
    return lookup(iconStyles, v).title;
}
std::string_view title(TrioTopBatteryStyle v) {
    return lookup(topStyles, v).title;
}
std::string_view title(TrioCenterSlot v) {
    return lookup(centerSlots, v).title;
}
std::string_view title(TrioBottomStyle v) {
    return lookup(bottomStyles, v).title;
}

std::string_view title(TrayIconPanel v) {
    return lookup(trayPanels, v).title;
}

bool MenuBarDisplaySettings::hasAnyTextMetric() const {
    return showPercentage || showRPM || showCPUTemp || showGPUTemp || showPowerWatts ||
           showBatteryPercent;
}

MenuBarDisplaySettings MenuBarDisplaySettings::sanitized() const {
    MenuBarDisplaySettings copy = *this;
    // With showIcon off and all six text switches off, the copy gets showIcon turned back on. Any
    // one switch on leaves it off.
    if (!copy.showIcon && !copy.hasAnyTextMetric()) {
        copy.showIcon = true;
    }
    return copy;
}

Json toJson(const MenuBarDisplaySettings& s) {
    Json json = Json::object();
    json["showIcon"] = s.showIcon;
    json["iconStyle"] = std::string(rawValue(s.iconStyle));
    json["trioTopStyle"] = std::string(rawValue(s.trioTopStyle));
    json["trioCenterSlot"] = std::string(rawValue(s.trioCenterSlot));
    json["trioBottomStyle"] = std::string(rawValue(s.trioBottomStyle));
    json["showPercentage"] = s.showPercentage;
    json["showRPM"] = s.showRPM;
    json["showCPUTemp"] = s.showCPUTemp;
    json["showGPUTemp"] = s.showGPUTemp;
    json["showPowerWatts"] = s.showPowerWatts;
    json["showBatteryPercent"] = s.showBatteryPercent;
    // Absent means automatic, so the stored document stays as it was unless the user chose.
    if (s.trayIconPanel != TrayIconPanel::automatic) {
        json["trayIconPanel"] = std::string(rawValue(s.trayIconPanel));
    }
    return json;
}

MenuBarDisplaySettings menuBarDisplaySettingsFromJson(const Json& json) {
    json::requireObject(json, context);
    // Members of a later version are skipped, but a document with none of ours is somebody
    // else's: used, it would silently reset every setting.
    if (!json.empty()) {
        // The default settings serve as the list of member names. trayIconPanel is tested on its
        // own because toJson omits it at its automatic default.
        const Json known = toJson(MenuBarDisplaySettings{});
        bool ours = json.contains("trayIconPanel");
        for (const auto& member : json.items()) {
            ours = ours || known.contains(member.key());
        }
        // An empty object skips this check and decodes to the defaults.
        if (!ours) {
            throw DecodingError(std::string(context) + ": none of its members is a setting");
        }
    }
    MenuBarDisplaySettings s;
    decodeFlag(json, "showIcon", s.showIcon);
    decodeChoice(json, "iconStyle", iconStyles, s.iconStyle);
    decodeChoice(json, "trioTopStyle", topStyles, s.trioTopStyle);
    decodeChoice(json, "trioCenterSlot", centerSlots, s.trioCenterSlot);
    decodeChoice(json, "trioBottomStyle", bottomStyles, s.trioBottomStyle);
    decodeFlag(json, "showPercentage", s.showPercentage);
    decodeFlag(json, "showRPM", s.showRPM);
    decodeFlag(json, "showCPUTemp", s.showCPUTemp);
    decodeFlag(json, "showGPUTemp", s.showGPUTemp);
    decodeFlag(json, "showPowerWatts", s.showPowerWatts);
    decodeFlag(json, "showBatteryPercent", s.showBatteryPercent);
    // Each call touches only its own field, so the order of these decodes does not change the
    // result.
    decodeChoice(json, "trayIconPanel", trayPanels, s.trayIconPanel);
    // Records from before icon styles existed always show the icon.
    if (json.find("iconStyle") == json.end()) {
        s.showIcon = true;
    }
    return s;
}

} // namespace ventoral

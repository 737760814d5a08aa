#pragma once

#include "application/menubar/TrioIconRenderKey.h"
#include "application/ui/Palette.h"
#include "core/menubar/MenuBarDisplaySettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

namespace MenuBarPageText {
inline constexpr std::string_view subtitle =
    "Customize the Trio composite status ring and inline menu bar telemetry";
inline constexpr std::string_view iconGroup = "Status Icon Design";
inline constexpr std::string_view readoutsGroup = "Inline Text Readouts";
inline constexpr std::string_view readoutsFootnote =
    "Selected metrics appear next to the menu bar icon using tabular monospaced digits.";
inline constexpr std::string_view loginGroup = "Startup";
inline constexpr std::string_view startAtLogin = "Start at Login";
inline constexpr std::string_view startAtLoginSubtitle =
    "Open Ventoral Controller in the tray when you log in";
} // namespace MenuBarPageText

// One settings row of the page: a toggle bound to a boolean field, or a picture row bound to
// one of the style fields.
struct MenuBarSettingRow {
    std::string field; // the settings record's member name
    std::string symbol;
    ColorRole tint = ColorRole::blue;
    std::string title;
    std::string subtitle;
    friend bool operator==(const MenuBarSettingRow&, const MenuBarSettingRow&) = default;
};

// An option of a picture row.
struct MenuBarOption {
    std::string value; // raw value
    std::string caption;
    friend bool operator==(const MenuBarOption&, const MenuBarOption&) = default;
};

namespace MenuBarPage {

inline constexpr double iconStylePreviewSize = 52;
inline constexpr double fanMiniatureMinimumRPM = 2400;
inline constexpr double miniatureScale = 2;

MenuBarSettingRow showIconRow();
MenuBarSettingRow iconStyleRow();
// Which panel the tray icon is drawn for.
MenuBarSettingRow trayIconPanelRow();
// The three Trio rows, shown only while the style is the Trio ring.
std::vector<MenuBarSettingRow> trioRows();
bool showsTrioRows(const MenuBarDisplaySettings& settings);
std::vector<MenuBarSettingRow> readoutRows();
// The options of a picture row's field; empty for a field that is no picture row.
std::vector<MenuBarOption> options(const std::string& field);
// The option a picture row's field holds now.
std::string selected(const MenuBarDisplaySettings& settings, const std::string& field);
// A copy of `settings` with `field` set to the raw `option`; none for an unknown field or
// option.
std::optional<MenuBarDisplaySettings> with(const MenuBarDisplaySettings& settings,
                                           const std::string& field, const std::string& option);

// The icon-style miniature of the Trio ring: the current settings at 22 points, the fan at
// least at 35 %.
TrioIconRenderKey iconStyleMiniatureKey(const MenuBarDisplaySettings& settings,
                                        const BatteryStateSnapshot& battery,
                                        const PowerTelemetrySnapshot& power, int fanPercentage,
                                        bool isManualOverride, bool dark);
// A Trio variant: `variant` (the settings with one field changed) at 23 points, the fan at least
// at 50 %, and a battery that charges where a smart top would otherwise show no bolt.
TrioIconRenderKey variantMiniatureKey(const MenuBarDisplaySettings& variant,
                                      const BatteryStateSnapshot& battery,
                                      const PowerTelemetrySnapshot& power, int fanPercentage,
                                      bool isManualOverride, bool dark);
// The ground a tray-panel option's tile shows: dark or light, or none for "automatic" (the
// panel detected now).
std::optional<bool> panelOptionIsDark(const std::string& option);
double fanMiniatureRPM(double averageRPM);
// The spinning fan's colour on the preview's tile.
RoleColor fanMiniatureColor(bool dark);

} // namespace MenuBarPage
} // namespace ventoral

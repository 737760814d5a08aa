#pragma once

#include "core/presets/PresetModel.h"
#include "core/telemetry/DashboardSection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// One entry of the tray item's menu; the same model feeds the exported menu and the pop-up one.
struct StatusMenuItem {
    enum class Action { none, openDashboard, toggleLowPowerMode, selectPreset, quit };
    int id = 0; // stable across rebuilds
    std::string label;
    bool separator = false;
    bool checkable = false;
    bool checked = false;
    // One of a choice: checkable items in a row that are exclusive form one group.
    bool exclusive = false;
    bool enabled = true;
    std::string shortcutKey; // with Control
    Action action = Action::none;
    std::optional<DashboardSection> section; // for openDashboard
    std::optional<BuiltinPresetType> preset; // for selectPreset
    friend bool operator==(const StatusMenuItem&, const StatusMenuItem&) = default;
};

namespace StatusMenu {
inline constexpr std::string_view quitTitle = "Quit Ventoral Controller";

// `lowPowerAvailable`: there is a Low Power Mode to switch; its item is disabled without one.
std::vector<StatusMenuItem> items(bool isLowPowerMode, const ActivePresetSelection& selection,
                                  bool lowPowerAvailable = true);
// A label as dbusmenu reads it: an underscore marks a mnemonic there, so a real one is doubled.
std::string dbusMenuLabel(std::string_view label);
// A label as a Qt menu reads it: '&' marks a mnemonic there, so a real one is doubled.
std::string qtMenuLabel(std::string_view label);
} // namespace StatusMenu
} // namespace ventoral

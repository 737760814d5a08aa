/*
 * Builds the tray menu as one flat list in a fixed order: three dashboard openers, a separator,
 * the Low Power Mode toggle, a separator, one checkable item per built-in preset, a separator, and
 * Quit. Every item takes its id from one shared counter, so the same inputs always yield the same
 * ids. The two label helpers double a mnemonic marker so that dbusmenu or a Qt menu shows it as a
 * plain character.
 */
#include "application/ui/StatusMenuPresenter.h"

namespace ventoral::StatusMenu {
namespace {

// Copies the label and writes each `mark` twice, so "A_B" with '_' becomes "A__B"; every other
// character passes through unchanged.
std::string doubled(std::string_view label, char mark) {
    std::string out;
    for (char c : label) {
        out += c;
        if (c == mark) {
            out += c;
        }
    }
    return out;
}

} // namespace

std::vector<StatusMenuItem> items(bool isLowPowerMode, const ActivePresetSelection& selection,
                                  bool lowPowerAvailable) {
    using A = StatusMenuItem::Action;
    std::vector<StatusMenuItem> list;
    // Separators take ids too, so ids run 1, 2, 3… in list order and shift only when the order or
    // the number of presets changes.
    int id = 0;
    const auto separator = [&] {
        StatusMenuItem item;
        item.id = ++id;
        item.separator = true;
        list.push_back(item);
    };
    const auto open = [&](const char* label, DashboardSection section) {
        StatusMenuItem item;
        item.id = ++id;
        item.label = label;
        item.action = A::openDashboard;
        item.section = section;
        list.push_back(item);
    };
    open("Open Dashboard\u2026", DashboardSection::cooling);
    open("Battery & Power\u2026", DashboardSection::batteryPower);
    open("Menu Bar & Icon Settings\u2026", DashboardSection::menuBar);
    separator();
    StatusMenuItem lowPower;
    lowPower.id = ++id;
    lowPower.label = "Low Power Mode";
    lowPower.checkable = true;
    lowPower.checked = isLowPowerMode;
    // Only `enabled` depends on availability; `checked` still mirrors the current mode.
    lowPower.enabled = lowPowerAvailable;
    lowPower.action = A::toggleLowPowerMode;
    list.push_back(lowPower);
    separator();
    for (BuiltinPresetType type : allBuiltinPresetTypes) {
        StatusMenuItem preset;
        preset.id = ++id;
        preset.label = std::string(rawValue(type));
        preset.checkable = true;
        preset.exclusive = true;
        // A selection that is not a built-in preset leaves every preset item unchecked.
        preset.checked = selection.kind() == ActivePresetSelection::Kind::builtin &&
                         selection.builtinType() == type;
        preset.action = A::selectPreset;
        preset.preset = type;
        list.push_back(preset);
    }
    separator();
    StatusMenuItem quit;
    quit.id = ++id;
    quit.label = std::string(quitTitle);
    quit.shortcutKey = "q";
    quit.action = A::quit;
    list.push_back(quit);
    return list;
}

std::string dbusMenuLabel(std::string_view label) {
    return doubled(label, '_');
}

std::string qtMenuLabel(std::string_view label) {
    return doubled(label, '&');
}

} // namespace ventoral::StatusMenu

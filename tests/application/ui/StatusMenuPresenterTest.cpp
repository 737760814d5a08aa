/*
 * Checks the tray menu's items for a Low Power Mode flag and an active preset: labels and
 * separators, which items are ticked, enabled and exclusive, the sections and shortcut attached,
 * and fixed ids. It also checks how labels are escaped for D-Bus menus and for Qt menus.
 */
#include "application/ui/StatusMenuPresenter.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(StatusMenu, ItemsTicksAndLabels) {
    const auto items =
        StatusMenu::items(true, ActivePresetSelection::builtin(BuiltinPresetType::turbo));
    ASSERT_EQ(items.size(), 13U);
    std::vector<std::string> labels;
    for (const auto& item : items) {
        labels.push_back(item.separator ? "-" : item.label);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Open Dashboard\u2026", "Battery & Power\u2026",
                                        "Menu Bar & Icon Settings\u2026", "-", "Low Power Mode",
                                        "-", "Auto (System)", "Silent", "Balanced", "Turbo",
                                        "Max (Full Blast)", "-", "Quit Ventoral Controller"}));
    // Index 4 is Low Power Mode and indexes 6 to 10 are the five presets, so Turbo is 9.
    EXPECT_TRUE(items[4].checked) << "Low Power Mode is on";
    EXPECT_TRUE(items[9].checked);
    EXPECT_FALSE(items[6].checked);
    EXPECT_EQ(items[1].section, DashboardSection::batteryPower);
    EXPECT_EQ(items[2].section, DashboardSection::menuBar);
    EXPECT_EQ(items[12].shortcutKey, "q");
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, static_cast<int>(i) + 1) << "ids stay put across rebuilds";
    }

    const auto custom = StatusMenu::items(false, ActivePresetSelection::custom(Uuid::random()));
    for (int preset = 6; preset <= 10; ++preset) {
        EXPECT_FALSE(custom[static_cast<std::size_t>(preset)].checked)
            << "only exactly that built-in preset is ticked";
    }
    EXPECT_FALSE(custom[4].checked);
    for (const auto& item : items) {
        EXPECT_TRUE(item.enabled) << item.label;
        EXPECT_EQ(item.exclusive, item.action == StatusMenuItem::Action::selectPreset)
            << "the presets are one choice";
    }
    // The third argument marks Low Power Mode unavailable: only its item is disabled, and the
    // presets stay selectable.
    const auto nothingToSwitch =
        StatusMenu::items(false, ActivePresetSelection::builtin(BuiltinPresetType::turbo), false);
    EXPECT_FALSE(nothingToSwitch[4].enabled) << "no Low Power Mode to switch";
    EXPECT_TRUE(nothingToSwitch[9].enabled);
}

TEST(StatusMenu, MnemonicMarksAreEscaped) {
    // Each function escapes only its own mnemonic mark: the D-Bus label doubles the underscore,
    // and the Qt label doubles the ampersand.
    EXPECT_EQ(StatusMenu::dbusMenuLabel("Battery & Power_X"), "Battery & Power__X");
    EXPECT_EQ(StatusMenu::qtMenuLabel("Battery & Power_X"), "Battery && Power_X");
}

} // namespace
} // namespace ventoral

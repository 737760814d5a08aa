/*
 * Tests TrayMenu, the menu shown from the items StatusMenu::items builds. One test opens the menu
 * and sends key presses straight to it, checking that only the shown Ctrl+Q shortcut reports the
 * quit item's id, and that it closes the menu. The other checks that the preset actions share one
 * exclusive group, while Low Power Mode stands alone as a checkable action.
 */
#include "application/tray/TrayPresences.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

// The menu takes every key while it is open; the shortcut it shows beside Quit must still work.
TEST(TrayMenu, TheShortcutsItShowsWorkWhileItIsOpen) {
    std::vector<int> chosen;
    // The callback records each chosen id, so the test can tell "nothing chosen" apart from "the
    // wrong item chosen".
    TrayMenu menu([&](int id) { chosen.push_back(id); });
    const auto items =
        StatusMenu::items(false, ActivePresetSelection::builtin(BuiltinPresetType::balanced));
    // The quit item is found by its action, not by position or a fixed id.
    const auto quit = std::find_if(items.begin(), items.end(), [](const StatusMenuItem& item) {
        return item.action == StatusMenuItem::Action::quit;
    });
    ASSERT_NE(quit, items.end());
    menu.show(items, QPoint(100, 100));
    ASSERT_TRUE(menu.menu()->isVisible());

    QKeyEvent other(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    // sendEvent delivers synchronously, so the check can follow straight away.
    QApplication::sendEvent(menu.menu(), &other);
    EXPECT_TRUE(chosen.empty()) << "no item has Ctrl+W";

    QKeyEvent quitKey(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(menu.menu(), &quitKey);
    EXPECT_EQ(chosen, std::vector<int>{quit->id});
    EXPECT_FALSE(menu.menu()->isVisible());
}

// The presets are one choice: radio items of one exclusive group; Low Power Mode is a switch.
TEST(TrayMenu, ThePresetsAreOneChoice) {
    TrayMenu menu([](int) {});
    // Passing true as the first argument makes Low Power Mode come out checked, as the last
    // assertion expects.
    menu.show(StatusMenu::items(true, ActivePresetSelection::builtin(BuiltinPresetType::turbo)),
              QPoint(100, 100));
    QActionGroup* presets = nullptr;
    QStringList checked;
    for (QAction* action : menu.menu()->actions()) {
        if (action->text() == "Low Power Mode") {
            EXPECT_TRUE(action->isCheckable());
            EXPECT_EQ(action->actionGroup(), nullptr);
        }
        if (action->actionGroup()) {
            // Every grouped action must belong to the same group as the first grouped action seen.
            EXPECT_TRUE(!presets || presets == action->actionGroup()) << "one group";
            presets = action->actionGroup();
        }
        if (action->isChecked()) {
            checked << action->text();
        }
    }
    ASSERT_NE(presets, nullptr);
    EXPECT_TRUE(presets->isExclusive());
    // Five preset actions are expected, and Turbo should be the only checked action besides Low
    // Power Mode.
    EXPECT_EQ(presets->actions().size(), 5);
    EXPECT_EQ(checked, (QStringList{"Low Power Mode", "Turbo"}));
    // Closing the menu keeps a visible menu from outliving the test.
    menu.menu()->close();
}

} // namespace
} // namespace ventoral

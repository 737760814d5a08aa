#include "application/tray/TrayPresences.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

// The menu takes every key while it is open; the shortcut it shows beside Quit must still work.
TEST(TrayMenu, TheShortcutsItShowsWorkWhileItIsOpen) {
    std::vector<int> chosen;
    TrayMenu menu([&](int id) { chosen.push_back(id); });
    const auto items =
        StatusMenu::items(false, ActivePresetSelection::builtin(BuiltinPresetType::balanced));
    const auto quit = std::find_if(items.begin(), items.end(), [](const StatusMenuItem& item) {
        return item.action == StatusMenuItem::Action::quit;
    });
    ASSERT_NE(quit, items.end());
    menu.show(items, QPoint(100, 100));
    ASSERT_TRUE(menu.menu()->isVisible());

    QKeyEvent other(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(menu.menu(), &other);
    EXPECT_TRUE(chosen.empty()) << "no item has Ctrl+W";

    QKeyEvent quitKey(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(menu.menu(), &quitKey);
    EXPECT_EQ(chosen, std::vector<int>{quit->id});
    EXPECT_FALSE(menu.menu()->isVisible());
}

} // namespace
} // namespace ventoral

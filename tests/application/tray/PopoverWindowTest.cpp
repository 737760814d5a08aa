#include "application/tray/PopoverWindow.h"

#include "application/engine/ScenarioEngine.h"
#include "application/qml/PanelModule.h"
#include "tests/application/tray/PanelHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

using testing::eventually;

class Popover : public ::testing::Test {
protected:
    void TearDown() override { popover.reset(); }
    void SetUp() override {
        machine = testing::PanelHost::get().machine;
        qml = testing::PanelHost::get().qml;
        popover = std::make_unique<PopoverWindow>(*qml, machine->engine());
        // A 1920 × 1080 screen with a 32-point panel at the top.
        popover->screens = [] {
            return std::vector<PopoverScreen>{
                {QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048), 1}};
        };
        popover->cursor = [] { return QPoint(10, 10); };
    }
    ScenarioEngine* machine = nullptr;
    QQmlEngine* qml = nullptr;
    std::unique_ptr<PopoverWindow> popover;
};

TEST_F(Popover, OpensPlacedAgainstThePanelAndClosesOnEscape) {
    popover->open(QPoint(1000, 16));
    ASSERT_TRUE(popover->isOpen());
    ASSERT_NE(popover->panel(), nullptr);
    EXPECT_TRUE(machine->engine().isPopoverVisible());
    const QSize size = popover->window()->size();
    EXPECT_EQ(size.width(), 332);
    EXPECT_GT(size.height(), 200);
    ASSERT_TRUE(popover->lastPlacement());
    EXPECT_EQ(popover->lastPlacement()->topLeft, QPoint(1000 - size.width() / 2, 38));
    EXPECT_EQ(popover->window()->position(), popover->lastPlacement()->topLeft);
    EXPECT_TRUE(popover->window()->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popover->window()->flags() & Qt::Tool); // no taskbar entry

    QPointer<QQuickItem> panel = popover->panel();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(popover->window(), &escape);
    EXPECT_FALSE(popover->isOpen());
    // Released on the next turn of the event loop: its own click may be what closed it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(machine->engine().isPopoverVisible());
}

// Escape closes the innermost menu first, the popover only when none is open.
TEST_F(Popover, EscapeClosesAnOpenMenuBeforeThePopover) {
    popover->open(QPoint(1000, 16));
    ASSERT_TRUE(popover->isOpen());
    QQuickItem* more = popover->panel()->findChild<QQuickItem*>(QStringLiteral("more"));
    ASSERT_NE(more, nullptr);
    QMetaObject::invokeMethod(more, "showMenu");
    QObject* menu = popover->panel()->findChild<QObject*>(QStringLiteral("footerMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(eventually([&] { return menu->property("opened").toBool(); }));
    popover->window()->requestActivate();
    ASSERT_TRUE(eventually([&] { return popover->window()->isActive(); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(popover->window(), &escape);
    EXPECT_TRUE(popover->isOpen()) << "the menu went, not the popover";
    EXPECT_TRUE(eventually([&] { return !menu->property("visible").toBool(); }));
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(popover->window(), &again);
    EXPECT_FALSE(popover->isOpen());
    // Opened and drawn once more, as the next opening does: Qt Quick lets go of what the last
    // panel's menu drew only when the window draws again.
    popover->open(QPoint(1000, 16));
    eventually([] { return false; }, 200);
    popover->close();
}

// The popover's edge: a border in the separator colour, square where no compositor would show
// rounded corners' outside as the desktop.
TEST_F(Popover, HasAnEdge) {
    popover->open(QPoint(1000, 16));
    QObject* background =
        popover->panel()->findChild<QObject*>(QStringLiteral("standaloneBackground"));
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->property("visible").toBool());
    QObject* border = qvariant_cast<QObject*>(background->property("border"));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->property("width").toDouble(), 1.0);
    EXPECT_EQ(background->property("radius").toDouble(), 0.0);
}

TEST_F(Popover, ActivateTogglesAndEachOpeningStartsOnTheSummary) {
    popover->toggle(std::nullopt);
    ASSERT_TRUE(popover->isOpen());
    // No anchor: the cursor's place, against the top panel, kept inside the screen.
    EXPECT_EQ(popover->lastPlacement()->topLeft, QPoint(6, 38));
    QMetaObject::invokeMethod(popover->panel(), "showDetails");
    EXPECT_EQ(popover->panel()->property("route").toString(), QStringLiteral("batteryDetails"));
    EXPECT_TRUE(machine->engine().isPopoverShowingBatteryDetails());
    popover->toggle(std::nullopt);
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(machine->engine().isPopoverShowingBatteryDetails());
    popover->toggle(std::nullopt);
    ASSERT_TRUE(popover->isOpen());
    EXPECT_EQ(popover->panel()->property("route").toString(), QStringLiteral("summary"));
    popover->close();
}

TEST_F(Popover, LosingActivationClosesIt) {
    auto at = std::chrono::steady_clock::now();
    popover->now = [&at] { return at; };
    popover->open(QPoint(1000, 16));
    ASSERT_TRUE(popover->isOpen());
    if (!eventually([&] { return popover->window()->isActive(); }, 2000)) {
        GTEST_SKIP() << "this platform does not activate windows";
    }
    QQuickWindow elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    elsewhere.requestActivate();
    EXPECT_TRUE(eventually([&] { return !popover->isOpen(); }));
    EXPECT_FALSE(machine->engine().isPopoverVisible());
    // The click that took the activation was on the tray item: its Activate does not reopen.
    popover->toggle(std::nullopt);
    EXPECT_FALSE(popover->isOpen());
    at += std::chrono::milliseconds(300);
    popover->toggle(std::nullopt);
    EXPECT_FALSE(popover->isOpen()) << "still the same click";
    at += std::chrono::milliseconds(1);
    popover->toggle(std::nullopt);
    EXPECT_TRUE(popover->isOpen());
    popover->close();
}

TEST_F(Popover, ClosedByTheWindowManagerAndReplacedWhenItGrows) {
    // A panel at the bottom: the popover stands on it.
    popover->screens = [] {
        return std::vector<PopoverScreen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1044), 1}};
    };
    // A laptop charging: its details (flow, rows, applications) are taller than its summary.
    machine->show(testing::readFile(std::string(VENTORAL_SOURCE_DIR) +
                                    "/tools/snapshot/scenarios/two-fan-laptop-charging.json"));
    popover->open(QPoint(1000, 1060));
    ASSERT_TRUE(popover->isOpen());
    const int summaryHeight = popover->window()->height();
    EXPECT_EQ(popover->window()->y() + summaryHeight, 1044 - 6);
    // The details are taller; the window grows upwards from the panel.
    QMetaObject::invokeMethod(popover->panel(), "showDetails");
    ASSERT_TRUE(eventually([&] { return popover->window()->height() > summaryHeight; }));
    EXPECT_EQ(popover->window()->y() + popover->window()->height(), 1044 - 6);
    // The window manager closes the window: the popover is closed, the engine told.
    popover->window()->close();
    EXPECT_FALSE(popover->isOpen());
    EXPECT_FALSE(machine->engine().isPopoverVisible());
    popover->open(QPoint(1000, 1060));
    EXPECT_TRUE(popover->isOpen());
    EXPECT_EQ(popover->panel()->property("route").toString(), QStringLiteral("summary"));
    popover->close();
}

} // namespace
} // namespace ventoral

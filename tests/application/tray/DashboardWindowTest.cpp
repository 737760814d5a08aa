/*
 * Checks DashboardWindow against the process-wide PanelHost, whose engine and QML engine every
 * test shares. The window is created once and reused while shown. Its content is released through
 * a deferred delete after a close. Showing, closing, minimizing, restoring and keyboard shortcuts
 * are mirrored into the view model's dashboard-visible flag and its selected section.
 */
#include "application/tray/DashboardWindow.h"

#include "tests/application/tray/PanelHost.h"
#include "tests/support/EventLoop.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace ventoral {
namespace {

using testing::eventually;

class Dashboard : public ::testing::Test {
protected:
    // The engine outlives each test, so its visibility and section are reset before a fresh window
    // is made. The quit callback only counts calls.
    void SetUp() override {
        machine = testing::PanelHost::get().machine;
        engine().setDashboardVisible(false);
        engine().setSelectedDashboardSection(DashboardSection::cooling);
        dashboard = std::make_unique<DashboardWindow>(*testing::PanelHost::get().qml, engine(),
                                                      [this] { ++quits; });
    }
    // Destroys the window before the shared engine's next test.
    void TearDown() override { dashboard.reset(); }
    FanViewModel& engine() { return machine->engine(); }

    ScenarioEngine* machine = nullptr;
    std::unique_ptr<DashboardWindow> dashboard;
    int quits = 0;
};

TEST_F(Dashboard, ShowsOneWindowAtItsSizeAndReusesIt) {
    dashboard->show();
    QQuickWindow* window = dashboard->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Ventoral Controller");
    EXPECT_EQ(window->size(), QSize(960, 740));
    EXPECT_EQ(window->minimumSize(), QSize(880, 650));
    EXPECT_FALSE(window->flags() & Qt::FramelessWindowHint) << "the desktop draws its title bar";
    ASSERT_NE(dashboard->content(), nullptr);
    EXPECT_EQ(dashboard->content()->size(), QSizeF(960, 740));
    EXPECT_TRUE(engine().isDashboardVisible());

    // QPointer turns null if the content is deleted, so comparing it detects a replaced content.
    QPointer<QQuickItem> content = dashboard->content();
    dashboard->show(DashboardSection::sensors);
    EXPECT_EQ(dashboard->window(), window);
    EXPECT_EQ(dashboard->content(), content) << "shown again while open: the same content";
    EXPECT_EQ(engine().selectedDashboardSection(), DashboardSection::sensors);

    // The content follows a resize of the window, checked by polling for up to 2000.
    window->resize(1100, 800);
    EXPECT_TRUE(
        eventually([&] { return dashboard->content()->size() == QSizeF(1100, 800); }, 2000));
}

TEST_F(Dashboard, ClosingTellsTheEngineAndReleasesTheContentAfterwards) {
    dashboard->show();
    QPointer<QQuickItem> first = dashboard->content();
    dashboard->close();
    EXPECT_FALSE(engine().isDashboardVisible());
    // The content is deleted later through the event loop, so this polls until the pointer clears.
    EXPECT_TRUE(eventually([&] { return first.isNull(); }, 2000));
    EXPECT_EQ(dashboard->content(), nullptr);

    dashboard->show(DashboardSection::menuBar);
    EXPECT_TRUE(engine().isDashboardVisible());
    ASSERT_NE(dashboard->content(), nullptr) << "a new content for a new show";
    EXPECT_EQ(engine().selectedDashboardSection(), DashboardSection::menuBar);
}

TEST_F(Dashboard, ShownAgainBeforeTheDeferredReleaseKeepsItsContent) {
    dashboard->show();
    QPointer<QQuickItem> content = dashboard->content();
    dashboard->close();
    dashboard->show();
    // Runs pending events and then forces any deferred deletes. A show made before them must have
    // cancelled the release of the old content.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(content.isNull());
    EXPECT_EQ(dashboard->content(), content);
    EXPECT_TRUE(engine().isDashboardVisible());
}

TEST_F(Dashboard, MinimizingAndRestoringFollowTheEngine) {
    dashboard->show();
    dashboard->window()->setWindowStates(Qt::WindowMinimized);
    EXPECT_TRUE(eventually([&] { return !engine().isDashboardVisible(); }, 2000));
    dashboard->window()->setWindowStates(Qt::WindowNoState);
    EXPECT_TRUE(eventually([&] { return engine().isDashboardVisible(); }, 2000));
    dashboard->window()->setWindowStates(Qt::WindowMinimized);
    EXPECT_TRUE(eventually([&] { return !engine().isDashboardVisible(); }, 2000));
    dashboard->show(); // brought back by the tray or a second launch
    EXPECT_FALSE(dashboard->window()->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(engine().isDashboardVisible());
}

TEST_F(Dashboard, KeyboardShortcutsCloseAndQuit) {
    dashboard->show();
    QQuickWindow* window = dashboard->window();
    // Key clicks are sent to the window, so the test waits until it is active.
    ASSERT_TRUE(eventually([&] { return window->isActive(); }, 2000));
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q calls the quit callback once. Ctrl+W then hides the window and clears the engine's
    // visible flag.
    EXPECT_EQ(quits, 1);
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(engine().isDashboardVisible());
}

} // namespace
} // namespace ventoral

/*
 * Tests StatusBarController against a fake tray that records every call made to it. Each test
 * builds a controller over the engine shared through PanelHost. It feeds the controller
 * presentation states through applyButtonStateIfChanged, then checks what reached the tray and
 * whether the spin timer runs. The clock collaborator returns the fixture's `now`, so a test moves
 * time by setting `now` and then calls stepFanSpinAnimation itself instead of waiting for the
 * timer.
 */
#include "application/tray/StatusBarController.h"

#include "application/engine/ScenarioEngine.h"
#include "tests/application/tray/PanelHost.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

// A tray that remembers what it was given.
class RecordingTray : public TrayPresence {
public:
    // The count lets a test tell whether a call caused a redraw, and lastIcon keeps the sizes of
    // the latest image for inspection.
    void setIcon(const std::vector<QImage>& sizes) override {
        ++icons;
        lastIcon = sizes;
    }
    void setLabel(const QString& text, const QString& widest) override {
        label = text;
        guide = widest;
    }
    void setToolTip(const QString& description) override { tip = description; }
    void setMenuItems(const std::vector<StatusMenuItem>& items) override { menu = items; }
    void remove() override { removed = true; }
    // A test sets labelShown to false to play a host that cannot show text beside the icon.
    bool showsLabel() const override { return labelShown; }
    bool labelShown = true;
    int icons = 0;
    std::vector<QImage> lastIcon;
    QString label, guide, tip;
    std::vector<StatusMenuItem> menu;
    bool removed = false;
};

class Controller : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the close callback and the clock are filled in here. The clock returns `now`, so
        // time stands still until a test changes it, and the last collaborator always answers
        // false.
        StatusBarController::Collaborators c{engine(),
                                             tray,
                                             {},
                                             [this] { ++closes; },
                                             {},
                                             {},
                                             {},
                                             [this] { return now; },
                                             [] { return false; }};
        controller = std::make_unique<StatusBarController>(std::move(c));
    }
    FanViewModel& engine() { return testing::PanelHost::get().machine->engine(); }
    // Only the spin speed varies, so two calls with the same speed give equal states, which the
    // equal-state test relies on.
    MenuBarButtonPresentationState classic(int degreesPerSecond) {
        MenuBarButtonPresentationState s;
        s.iconStyle = MenuBarIconStyle::fanBlades;
        s.labelText = "45%";
        s.classicFanDegreesPerSecond = degreesPerSecond;
        return s;
    }

    RecordingTray tray;
    std::unique_ptr<StatusBarController> controller;
    double now = 0;
    int closes = 0;
};

TEST_F(Controller, TheClassicFanTurnsOnlyWhenItsFrameChanges) {
    // At 100 degrees per second a frame change needs the clock to move, so the two steps below
    // separate a redraw from a no-op.
    controller->applyButtonStateIfChanged(classic(100));
    EXPECT_TRUE(controller->isSpinTimerRunning());
    EXPECT_EQ(tray.label, "45%") << "the host sets the label off from the icon itself";
    const int icons = tray.icons;
    now = 0.04; // 4°: the same frame
    controller->stepFanSpinAnimation();
    EXPECT_EQ(tray.icons, icons);
    now = 0.1; // 10°: the next frame
    controller->stepFanSpinAnimation();
    EXPECT_EQ(tray.icons, icons + 1);
    // At 100 degrees per second, 0.1 s gives 10 degrees and the first frame change, which makes
    // the bucket 1. That one change pushed exactly one icon, in two sizes, 22 and 44 pixels wide.
    EXPECT_EQ(controller->spin().bucket(), 1);
    EXPECT_EQ(tray.lastIcon.size(), 2U);
    EXPECT_EQ(tray.lastIcon[0].width(), 22);
    EXPECT_EQ(tray.lastIcon[1].width(), 44);
}

TEST_F(Controller, TheTrioRingStopsTheFanAndReturningResumesIt) {
    controller->applyButtonStateIfChanged(classic(600));
    // At 600 degrees per second, 0.1 s is 60 degrees, so the bucket has left 0. The assert needs
    // this so that the resume check below means something.
    now = 0.1;
    controller->stepFanSpinAnimation();
    const int frame = controller->spin().bucket();
    ASSERT_NE(frame, 0);

    MenuBarButtonPresentationState trio;
    trio.labelText = "45%";
    // Setting trioKey switches the state away from the fan-blade icon, and the spinning should
    // stop with it.
    trio.trioKey = TrioIconRenderKey{};
    controller->applyButtonStateIfChanged(trio);
    EXPECT_FALSE(controller->isSpinTimerRunning());

    controller->applyButtonStateIfChanged(classic(600));
    EXPECT_TRUE(controller->isSpinTimerRunning());
    EXPECT_EQ(controller->spin().bucket(), frame) << "resumes from the last frame";
}

TEST_F(Controller, AStoppedFanOrAHiddenIconStopsTheTimer) {
    controller->applyButtonStateIfChanged(classic(100));
    ASSERT_TRUE(controller->isSpinTimerRunning());
    // A speed of 0 leaves nothing to animate.
    controller->applyButtonStateIfChanged(classic(0));
    EXPECT_FALSE(controller->isSpinTimerRunning());

    controller->applyButtonStateIfChanged(classic(100));
    MenuBarButtonPresentationState hidden;
    hidden.showIcon = false;
    // This state keeps the default label, and the tray is expected to show a fallback label with
    // no icon.
    controller->applyButtonStateIfChanged(hidden);
    EXPECT_FALSE(controller->isSpinTimerRunning());
    EXPECT_EQ(tray.label, "Fan") << "an icon hidden with an empty label";
    EXPECT_TRUE(tray.lastIcon.empty());
}

TEST_F(Controller, AHostWithoutLabelsKeepsAStillFanForAHiddenIcon) {
    // Without labels, hiding the icon would leave the host nothing to show, so the controller is
    // expected to keep a still two-size image instead.
    tray.labelShown = false;
    MenuBarButtonPresentationState hidden;
    hidden.showIcon = false;
    hidden.labelText = "61°C";
    controller->applyButtonStateIfChanged(hidden);
    EXPECT_EQ(tray.lastIcon.size(), 2U) << "something to click on";
    EXPECT_FALSE(controller->isSpinTimerRunning());
}

TEST_F(Controller, AChangeOfTheDesktopsColoursDrawsTheIconAgain) {
    // Speed 0 keeps the timer from adding icon pushes, so any increase comes from
    // appearanceChanged alone.
    controller->applyButtonStateIfChanged(classic(0));
    const int icons = tray.icons;
    controller->appearanceChanged();
    EXPECT_GT(tray.icons, icons);
}

TEST_F(Controller, AnEqualStateTouchesNothing) {
    controller->applyButtonStateIfChanged(classic(100));
    const int icons = tray.icons;
    // Overwriting the recorded label reveals whether the second, equal apply writes to the tray at
    // all.
    tray.label = "untouched";
    controller->applyButtonStateIfChanged(classic(100));
    EXPECT_EQ(tray.icons, icons);
    EXPECT_EQ(tray.label, "untouched");
}

TEST_F(Controller, InvalidateRemovesTheItemAndClosesThePopover) {
    controller->applyButtonStateIfChanged(classic(100));
    // invalidate is expected to remove the item, close the popover once and stop the timer, all in
    // one call.
    controller->invalidate();
    EXPECT_TRUE(tray.removed);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(controller->isSpinTimerRunning());
}

} // namespace
} // namespace ventoral

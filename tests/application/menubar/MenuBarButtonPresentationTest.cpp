/*
 * Tests MenuBarButtonPresentation as a chain of pure steps. build turns MenuBarButtonInputs into a
 * state, content turns a state into an icon kind and title texts, and iconImage draws the icon for
 * a dark or light panel. Separate tests cover FanSpinAnimator, which turns a rotation speed and
 * time into timer commands and frame buckets, and ClassicFanFrames, which draws its 36 turned
 * frames once and serves them by bucket. The inputs helper fixes the label and the 45 % fan share,
 * so each case varies only the style, icon visibility and speeds.
 */
#include "application/menubar/MenuBarButtonPresentation.h"

#include "application/menubar/ClassicFanFrames.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

// Defaults to a 1200–6000 range, so a case can override only the minimum when it needs to.
MenuBarButtonInputs inputs(MenuBarIconStyle style, bool showIcon, float rpm, float minRPM = 1200,
                           float maxRPM = 6000) {
    MenuBarButtonInputs in;
    in.settings.iconStyle = style;
    in.settings.showIcon = showIcon;
    in.labelText = "45% 61\u00B0C";
    in.averageRPM = rpm;
    in.averageMinRPM = minRPM;
    in.averageMaxRPM = maxRPM;
    in.averageFanPercentage = 45;
    return in;
}

// A hidden icon gets no trio key and no spin. A trio ring gets a 22-point key that carries the
// manual flag and the 45 %, and it does not spin the classic fan. Building twice from equal inputs
// gives equal states.
TEST(MenuBarButtonPresentation, StatesForEachStyle) {
    const auto hidden =
        MenuBarButtonPresentation::build(inputs(MenuBarIconStyle::fanBlades, false, 3000));
    EXPECT_EQ(hidden.trioKey, std::nullopt);
    EXPECT_EQ(hidden.classicFanDegreesPerSecond, 0);

    // Below 50 RPM the classic fan counts as stopped. At 50 RPM, which is also the minimum, it
    // turns at 55°/s, and at the 6000 maximum it turns at 680°/s.
    const struct {
        const char* name;
        float rpm;
        float minRPM;
        int degreesPerSecond;
    } speeds[] = {{"49 RPM counts as stopped", 49, 0, 0},
                  {"50 RPM at the fan's minimum", 50, 50, 55},
                  {"at the maximum", 6000, 1200, 680}};
    for (const auto& s : speeds) {
        EXPECT_EQ(MenuBarButtonPresentation::build(
                      inputs(MenuBarIconStyle::fanBlades, true, s.rpm, s.minRPM))
                      .classicFanDegreesPerSecond,
                  s.degreesPerSecond)
            << s.name;
    }

    auto manual = inputs(MenuBarIconStyle::trioRing, true, 3000);
    manual.isManualOverride = true;
    const auto trio = MenuBarButtonPresentation::build(manual);
    ASSERT_TRUE(trio.trioKey);
    EXPECT_EQ(trio.trioKey->pointSize, 22);
    EXPECT_TRUE(trio.trioKey->isManualOverride);
    EXPECT_EQ(trio.trioKey->fanPercentage, 45);
    EXPECT_EQ(trio.classicFanDegreesPerSecond, 0);
    EXPECT_EQ(trio, MenuBarButtonPresentation::build(manual)) << "equal inputs, equal states";
}

// Without an icon or label, all three texts read Fan. The classic fan prefixes the title with one
// space, but not the tray label. A trio ring state with no key falls back to the classic fan icon.
TEST(MenuBarButtonPresentation, TitleAndIcon) {
    using Icon = MenuBarButtonContent::Icon;
    MenuBarButtonPresentationState state;
    state.showIcon = false;
    EXPECT_EQ(MenuBarButtonPresentation::content(state),
              (MenuBarButtonContent{Icon::none, "Fan", "Fan", "Fan"}));
    state.labelText = "61\u00B0C";
    state.labelGuide = "100\u00B0C";
    EXPECT_EQ(MenuBarButtonPresentation::content(state).title, "61\u00B0C");
    EXPECT_EQ(MenuBarButtonPresentation::content(state).labelGuide, "100\u00B0C");
    state.showIcon = true;
    state.iconStyle = MenuBarIconStyle::fanBlades;
    EXPECT_EQ(MenuBarButtonPresentation::content(state),
              (MenuBarButtonContent{Icon::classicFan, " 61\u00B0C", "61\u00B0C", "100\u00B0C"}))
        << "the title is preceded by one space; a tray host's label is not";
    state.labelText.clear();
    EXPECT_EQ(MenuBarButtonPresentation::content(state).title, "");
    state.iconStyle = MenuBarIconStyle::trioRing;
    EXPECT_EQ(MenuBarButtonPresentation::content(state).icon, Icon::classicFan)
        << "a Trio ring without a key falls back to the fan";
}

// The icon is drawn for the panel behind it: its opaque pixels are light on a dark panel and
// dark on a light one, in both styles; no icon where none is shown.
TEST(MenuBarButtonPresentation, TheIconIsDrawnForItsPanel) {
    // The mean lightness covers opaque pixels that are not the green ring. It returns -1 when
    // there are none, so the check of at least 0 on the light panel proves that some glyph pixels
    // were drawn.
    const auto meanLightness = [](const QImage& image) {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 120 && c.green() < c.red() + 60) { // the glyph, not the green ring
                    sum += c.lightness();
                    ++count;
                }
            }
        }
        return count ? sum / count : -1.0;
    };
    for (MenuBarIconStyle style : allMenuBarIconStyles) {
        const auto state = MenuBarButtonPresentation::build(inputs(style, true, 2400));
        const auto onDark = MenuBarButtonPresentation::iconImage(state, true, 44);
        const auto onLight = MenuBarButtonPresentation::iconImage(state, false, 44);
        ASSERT_TRUE(onDark && onLight) << rawValue(style);
        EXPECT_EQ(onDark->size(), QSize(44, 44));
        EXPECT_GT(meanLightness(*onDark), 180) << rawValue(style);
        EXPECT_GE(meanLightness(*onLight), 0) << rawValue(style);
        EXPECT_LT(meanLightness(*onLight), 80) << rawValue(style);
    }
    // A hidden icon gives no image, even while the CPU temperature is shown.
    auto hidden = inputs(MenuBarIconStyle::trioRing, false, 2400);
    hidden.settings.showCPUTemp = true;
    EXPECT_EQ(
        MenuBarButtonPresentation::iconImage(MenuBarButtonPresentation::build(hidden), true, 44),
        std::nullopt);
}

// setSpeed takes degrees per second and the current time, and returns a command. At 55°/s the
// timer starts at 1/12 s. At 150°/s the interval is the same, so the timer is kept. At 160°/s it
// restarts at 1/18 s, and a negative speed stops it.
TEST(FanSpinAnimator, TimerIntervals) {
    using Action = FanSpinAnimator::TimerCommand::Action;
    FanSpinAnimator spin;
    EXPECT_EQ(spin.setSpeed(0, 0).action, Action::keep) << "not running, nothing to stop";
    auto command = spin.setSpeed(55, 0);
    EXPECT_EQ(command.action, Action::start);
    EXPECT_DOUBLE_EQ(command.interval, 1.0 / 12);
    EXPECT_EQ(spin.setSpeed(150, 1).action, Action::keep) << "same interval, same timer";
    command = spin.setSpeed(160, 2);
    EXPECT_EQ(command.action, Action::start);
    EXPECT_DOUBLE_EQ(command.interval, 1.0 / 18);
    EXPECT_EQ(spin.setSpeed(-5, 3).action, Action::stop);
    EXPECT_FALSE(spin.isRunning());
}

// At 100°/s, 0.049 s turns 4.9°, which is still frame 0, so step returns nullopt. 0.05 s turns 5°,
// which rounds to frame 1 of the 10° buckets. A 9 s gap at 600°/s advances only 0.25 s, or 150°.
// After stop, the bucket is kept, and 0.25 s at 360°/s then adds 90°, or 9 buckets.
TEST(FanSpinAnimator, FramesFollowTheAngleAndResume) {
    FanSpinAnimator spin;
    spin.setSpeed(100, 10);
    EXPECT_EQ(spin.step(10.049), std::nullopt) << "4.9°: still frame 0";
    EXPECT_EQ(spin.step(10.05), 1) << "5°: rounds half away to frame 1";
    EXPECT_EQ(spin.step(10.05), std::nullopt) << "no time, no new frame";
    spin.setSpeed(600, 11);
    spin.step(20); // a stall of 9 s advances 0.25 s worth only
    EXPECT_NEAR(spin.angle(), 5 + 0.25 * 600, 1e-9);
    const int frame = spin.bucket();
    spin.stop();
    EXPECT_EQ(spin.step(30), std::nullopt) << "stopped";
    EXPECT_EQ(spin.bucket(), frame) << "resumes from the last frame";
    spin.setSpeed(360, 40);
    spin.step(40.25); // +90°
    EXPECT_EQ(spin.bucket(), (frame + 9) % 36);

    // At 680°/s for about 5 s the angle wraps many times, yet the bucket stays within 0–35 and the
    // angle stays below 360.
    FanSpinAnimator wrap;
    wrap.setSpeed(680, 0);
    for (double t = 0.1; t < 5; t += 0.1) {
        wrap.step(t);
        ASSERT_GE(wrap.bucket(), 0);
        ASSERT_LT(wrap.bucket(), 36);
        ASSERT_LT(wrap.angle(), 360);
    }
}

// The first request draws all 36 frames at once, and later requests draw none. Buckets wrap modulo
// 36, so 36 gives frame 0 and -1 gives frame 35.
TEST(ClassicFanFrames, ThirtySixFramesDrawnOnce) {
    const int before = ClassicFanFrames::drawnCount();
    const QImage first = ClassicFanFrames::frame(0, 22, Qt::white);
    EXPECT_EQ(ClassicFanFrames::drawnCount(), before + 36);
    EXPECT_EQ(first.size(), QSize(22, 22));
    EXPECT_EQ(ClassicFanFrames::frame(36, 22, Qt::white), first) << "bucket 36 is frame 0";
    EXPECT_EQ(ClassicFanFrames::frame(-1, 22, Qt::white),
              ClassicFanFrames::frame(35, 22, Qt::white));
    EXPECT_NE(ClassicFanFrames::frame(1, 22, Qt::white), first) << "turned";
    ClassicFanFrames::frame(20, 22, Qt::white);
    EXPECT_EQ(ClassicFanFrames::drawnCount(), before + 36) << "built once";
}

} // namespace
} // namespace ventoral

/*
 * Checks the spinning fan glyph: how a fan's RPM between a minimum and a maximum sets the turn
 * speed, the pause and the redraw rate, and how the spinner disc's style follows speed and size.
 * SpinGlyph::state produces the state that SpinGlyph::tick uses to advance a SpinPhaseAccumulator.
 * The accumulator keeps the last timestamp, so each tick's turn depends on the tick before.
 */
#include "application/ui/SpinPresenter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace ventoral {
namespace {

constexpr double degrees = std::numbers::pi / 180.0;

TEST(SpinGlyph, SpeedPauseAndRedrawIntervalFollowTheFan) {
    struct Case {
        const char* name;
        float rpm;
        bool windowActive;
        double degreesPerSecond;
        bool paused;
        double interval;
    };
    // Below the minimum RPM, or when unreadable, the fan stands still. From the minimum the speed
    // runs from 55 degrees a second up to 680 at the maximum. An inactive window keeps the speed
    // and the interval but sets the pause.
    const Case cases[] = {
        {"40 RPM stands still", 40, true, 0, true, 1.0 / 15},
        {"unreadable fan stands still", std::numeric_limits<float>::quiet_NaN(), true, 0, true,
         1.0 / 15},
        {"at the minimum, 15 redraws a second", 1200, true, 55, false, 1.0 / 15},
        {"at the maximum, 24 redraws a second", 6000, true, 680, false, 1.0 / 24},
        {"inactive window pauses a turning fan", 6000, false, 680, true, 1.0 / 24},
    };
    for (const auto& c : cases) {
        const SpinGlyphState s = SpinGlyph::state(c.rpm, 1200, 6000, c.windowActive);
        EXPECT_NEAR(s.degreesPerSecond, c.degreesPerSecond, 1e-9) << c.name;
        EXPECT_EQ(s.paused, c.paused) << c.name;
        EXPECT_DOUBLE_EQ(s.redrawIntervalSeconds, c.interval) << c.name;
    }
    // The redraw rate switches at 160 degrees a second, from 15 to 24 redraws.
    EXPECT_DOUBLE_EQ(SpinGlyph::redrawInterval(159.9), 1.0 / 15);
    EXPECT_DOUBLE_EQ(SpinGlyph::redrawInterval(160), 1.0 / 24);
}

TEST(SpinPhaseAccumulator, AdvancesByElapsedTimeCappedAtAQuarterSecond) {
    SpinPhaseAccumulator phase;
    // The first tick only starts the clock.
    EXPECT_DOUBLE_EQ(phase.advance(100, 360), 0);
    EXPECT_EQ(phase.lastTimestamp, 100);

    struct Step {
        const char* name;
        double t;
        double speed;
        double angle; // degrees after the step
    };
    // Each step turns by speed times elapsed seconds, with elapsed time capped at 0.25. For
    // example, 110.1 − 100.1 = 10 s counts as 0.25 s, which is 25 degrees at 100 °/s, so 10 + 25 =
    // 35. At 1400 °/s a quarter second is 350 degrees, taking 50 to 400, which wraps to 40.
    const Step steps[] = {
        {"a tenth of a second", 100.1, 100, 10},
        {"a long stall counts as a quarter second", 110.1, 100, 35},
        {"a clock going backwards does not turn", 109, 100, 35},
        {"after going backwards, time counts from there", 109.05, 100, 40},
        {"paused: no turn, clock still moves on", 200, 0, 40},
        {"resumed without a jump", 200.1, 100, 50},
        {"wraps past a full turn", 200.35, 1400, 50 + 350 - 360.0},
        {"negative speed does not turn", 200.4, -100, 40},
        {"infinite speed does not turn", 200.45, std::numeric_limits<double>::infinity(), 40},
    };
    for (const auto& s : steps) {
        const double radians = phase.advance(s.t, s.speed);
        EXPECT_NEAR(phase.angleDegrees, s.angle, 1e-9) << s.name;
        EXPECT_NEAR(radians, s.angle * degrees, 1e-9) << s.name;
        // Every step moves the clock to its own time, even a step that does not turn, so the next
        // step measures from there.
        EXPECT_EQ(phase.lastTimestamp, s.t) << s.name;
    }
}

TEST(SpinPhaseAccumulator, GlyphStopsWhileInactiveAndContinuesFromTheSameAngle) {
    SpinPhaseAccumulator phase;
    const SpinGlyphState active = SpinGlyph::state(6000, 1200, 6000, true);
    SpinGlyph::tick(phase, 0, active);
    SpinGlyph::tick(phase, 0.1, active);
    EXPECT_NEAR(phase.angleDegrees, 68, 1e-9);

    // The timeline pauses with the window; no tick arrives for a minute.
    const SpinGlyphState inactive = SpinGlyph::state(6000, 1200, 6000, false);
    ASSERT_TRUE(inactive.paused);
    // The first tick after a minute without ticks turns only a capped quarter second: 68 + 680 ×
    // 0.25 = 238.
    const double resumed = SpinGlyph::tick(phase, 60.1, active);
    EXPECT_NEAR(phase.angleDegrees, 68 + 680 * 0.25, 1e-9);
    EXPECT_NEAR(resumed, (68 + 680 * 0.25) * degrees, 1e-9);

    // A tick that lands while paused holds the angle and restarts the clock: no jump at all.
    SpinGlyph::tick(phase, 70, inactive);
    EXPECT_NEAR(phase.angleDegrees, 238, 1e-9);
    // Since the paused tick at 70 restarted the clock, 0.05 s at 680 °/s adds 34.
    SpinGlyph::tick(phase, 70.05, active);
    EXPECT_NEAR(phase.angleDegrees, 238 + 34, 1e-9);
}

TEST(SpinGlyph, FanSpinnerDiscFollowsNormalizedSpeed) {
    struct Case {
        const char* name;
        float rpm;
        double size;
        FanSpinnerStyle style;
    };
    // With a range of 1000 to 6000 RPM, 40 clamps to speed 0, 3500 is half speed and 6000 is full,
    // so fill opacity runs from 0.10 to 0.18 and border opacity from 0.28 to 0.53. Border width
    // and blade side follow the size: 1.6 and 24 at 40 points, 3.2 and 60 at 100.
    const Case cases[] = {
        {"standing fan, small spinner keeps a 1.6 border", 40, 40, {0.10, 0.28, 1.6, 24}},
        {"half speed", 3500, 40, {0.14, 0.405, 1.6, 24}},
        {"full speed, large spinner", 6000, 100, {0.18, 0.53, 3.2, 60}},
    };
    for (const auto& c : cases) {
        const FanSpinnerStyle s =
            SpinGlyph::fanSpinner(SpinGlyph::state(c.rpm, 1000, 6000, true), c.size);
        EXPECT_NEAR(s.fillOpacity, c.style.fillOpacity, 1e-9) << c.name;
        EXPECT_NEAR(s.borderOpacity, c.style.borderOpacity, 1e-9) << c.name;
        EXPECT_NEAR(s.borderWidth, c.style.borderWidth, 1e-9) << c.name;
        EXPECT_NEAR(s.bladesSide, c.style.bladesSide, 1e-9) << c.name;
    }
}

} // namespace
} // namespace ventoral

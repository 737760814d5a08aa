/*
 * Checks how a fan curve's wanted percent becomes the percent applied. Hysteresis holds small
 * falls, a ramp limits how fast the percent may rise or fall per second, and respond combines both
 * over time using a CurveResponse of hysteresis and rates. Each respond call takes the state from
 * the call before, and the time between calls sets how far the ramp may move.
 */
#include "core/control/CurveResponse.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(CurveResponse, HysteresisHoldsAFallUntilTheTemperatureHasDroppedFarEnough) {
    struct Case {
        const char* name;
        std::optional<HysteresisState> previous;
        double temperature;
        double percent;
        double degrees;
        HysteresisState expected;
    };
    // The state pairs the percent held with an anchor temperature. A fall is held until the
    // reading is the full hysteresis below the anchor: from 61 with 3 degrees, 59 is held and 58
    // is taken, while the anchor stays at 61. A rise takes the new percent at once and moves the
    // anchor to its temperature.
    const std::vector<Case> cases{
        {"the first pass takes the curve", std::nullopt, 60, 40, 3, {40, 60}},
        {"a rise is taken at once and moves the anchor",
         HysteresisState{40, 60},
         61,
         42,
         3,
         {42, 61}},
        {"a fall within the hysteresis is held", HysteresisState{42, 61}, 59, 38, 3, {42, 61}},
        {"a fall of exactly the hysteresis is taken", HysteresisState{42, 61}, 58, 36, 3, {36, 61}},
        {"once below, further falls follow at once",
         HysteresisState{36, 61},
         57.5,
         35,
         3,
         {35, 61}},
        {"no hysteresis follows the curve down",
         HysteresisState{42, 61},
         60.9,
         41.8,
         0,
         {41.8, 60.9}},
        {"no hysteresis follows a curve that falls as it warms",
         HysteresisState{42, 61},
         64,
         30,
         0,
         {30, 64}},
        {"an unchanged percent keeps the state", HysteresisState{42, 61}, 70, 42, 3, {42, 61}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyHysteresis(c.previous, c.temperature, c.percent, c.degrees), c.expected)
            << c.name;
    }
}

TEST(CurveResponse, AnOscillationSmallerThanTheHysteresisMovesNothingAfterTheFirstRise) {
    // A curve rising 2 % per °C around 60 °C.
    auto curve = [](double t) { return 40 + (t - 60) * 2; };
    std::optional<HysteresisState> state;
    std::vector<double> held;
    // The curve gives 42.8 % at 61.4 °C and 37.4 % at 58.7 °C. Since 58.7 is only 2.7 below the
    // 61.4 anchor, every fall is held and every rise repeats 42.8.
    for (int i = 0; i < 12; ++i) {
        const double t = i % 2 == 0 ? 61.4 : 58.7;
        state = applyHysteresis(state, t, curve(t), 3);
        held.push_back(state->percent);
    }
    for (double percent : held) {
        EXPECT_DOUBLE_EQ(percent, curve(61.4));
    }
}

TEST(CurveResponse, RampLimitsEachDirectionSeparately) {
    struct Case {
        const char* name;
        std::optional<double> previous;
        double wanted;
        double seconds;
        double up;
        double down;
        double expected;
    };
    // The change allowed is the rate times the seconds: rising from 20 over 2 s at 10 %/s stops at
    // 40, and falling from 80 at 5 %/s stops at 70. A rate of 0 means no limit, and zero or
    // negative seconds keep the previous percent.
    const std::vector<Case> cases{
        {"no previous percent: at once", std::nullopt, 80, 1, 10, 5, 80},
        {"a rise limited to 10 %/s", 20, 80, 2, 10, 5, 40},
        {"a rise within the limit", 20, 25, 2, 10, 5, 25},
        {"a fall limited to 5 %/s", 80, 20, 2, 10, 5, 70},
        {"no limit down", 80, 20, 2, 10, 0, 20},
        {"no limit up", 20, 80, 2, 0, 5, 80},
        {"no time passed: no change", 20, 80, 0, 10, 5, 20},
        {"time going back counts as none", 20, 80, -30, 10, 5, 20},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(applyRamp(c.previous, c.wanted, c.seconds, c.up, c.down), c.expected)
            << c.name;
    }
}

TEST(CurveResponse, AStepFrom40To90TakesTenSecondsAtTenPercentPerSecond) {
    // A curve at 0 % below 40 °C and 100 % from 90 °C.
    auto curve = [](double t) { return t >= 90 ? 100.0 : 0.0; };
    const CurveResponse response{0, 10, 0};
    const TimePoint start{};
    auto state = respond(std::nullopt, response, 40, curve(40), start);
    EXPECT_DOUBLE_EQ(state.percent, 0);
    std::vector<double> seen;
    for (int second = 1; second <= 12; ++second) {
        state = respond(state, response, 90, curve(90), start + std::chrono::seconds(second));
        seen.push_back(state.percent);
    }
    // Each second adds 10 %, so the fan reaches 90 after nine seconds and 100 after ten, then
    // stays there.
    EXPECT_DOUBLE_EQ(seen[0], 10);
    EXPECT_DOUBLE_EQ(seen[4], 50);
    EXPECT_DOUBLE_EQ(seen[8], 90);
    EXPECT_DOUBLE_EQ(seen[9], 100);
    EXPECT_DOUBLE_EQ(seen[11], 100);
}

TEST(CurveResponse, AClockSetForwardCountsAsOneLongPassAtMost) {
    const CurveResponse response{0, 5, 0};
    const TimePoint start{};
    auto state = respond(std::nullopt, response, 40, 0, start);
    state = respond(state, response, 90, 100, start + std::chrono::hours(3));
    // Three hours count as only CurveTiming::longestGap seconds of ramping at 5 %/s.
    EXPECT_DOUBLE_EQ(state.percent, 5 * CurveTiming::longestGap);
}

TEST(CurveResponse, ACurveTakingOverAFanRampsFromWhereTheFanIs) {
    const CurveResponse response{3, 10, 5};
    const TimePoint start{};
    // The fan turns at 60 %; the curve wants 20 %, which is a fall taken at 5 %/s.
    auto state = respond(startingAt(60, start), response, 45, 20, start);
    EXPECT_DOUBLE_EQ(state.percent, 60);
    state = respond(state, response, 45, 20, start + std::chrono::seconds(2));
    EXPECT_DOUBLE_EQ(state.percent, 50);
}

TEST(CurveResponse, ASecondPassOverTheSameReadingKeepsTheRampsClock) {
    const CurveResponse response{0, 10, 0};
    const TimePoint start{};
    auto state = respond(std::nullopt, response, 40, 0, start);
    state = respond(state, response, 90, 100, start + std::chrono::seconds(1));
    // Repeating a pass at the same time leaves the state unchanged, so the next pass one second
    // later still counts one second and adds 10 %, reaching 20.
    const auto again = respond(state, response, 90, 100, start + std::chrono::seconds(1));
    EXPECT_EQ(again, state);
    state = respond(again, response, 90, 100, start + std::chrono::seconds(2));
    EXPECT_DOUBLE_EQ(state.percent, 20);
}

} // namespace
} // namespace ventoral

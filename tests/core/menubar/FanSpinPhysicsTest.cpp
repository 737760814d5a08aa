/*
 * Tests how FanSpinPhysics turns a fan's RPM into a 0–1 speed between its limits and into a
 * rotation rate in degrees per second. The cases fix the fallback limits: a negative minimum
 * counts as 0, an unknown minimum becomes 2000 and an unknown maximum becomes 6500. The maximum is
 * lifted to at least the minimum plus 100. A speed below 50 RPM, or one that is NaN or infinite,
 * counts as stopped.
 */
#include "core/menubar/FanSpinPhysics.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(FanSpinPhysics, NormalizedSpeedBetweenTheFansLimits) {
    struct Case {
        const char* name;
        float rpm, minRPM, maxRPM;
        double normalized;
    };
    // Worked values: 3500 between 1000 and 6000 gives (3500−1000)/5000 = 0.5, and 50 between 0 and
    // 1000 gives 0.05, while 49.9 gives 0. With min 1000 and max 1000, the max lifts to 1100, so
    // 1050 gives 0.5. With min 7000 and an infinite max, the max becomes 7100 rather than 6500, so
    // 7050 gives 0.5.
    const Case cases[] = {
        {"stopped", 0, 1000, 6000, 0},
        {"just below the floor", 49.9f, 0, 1000, 0},
        {"at the floor", 50, 0, 1000, 0.05},
        {"unreadable speed", nan, 1000, 6000, 0},
        {"infinite speed", inf, 1000, 6000, 0},
        {"midway", 3500, 1000, 6000, 0.5},
        {"at the minimum", 1000, 1000, 6000, 0},
        {"below the minimum", 800, 1000, 6000, 0},
        {"above the maximum", 7000, 1000, 6000, 1},
        {"negative minimum counts as 0", 500, -100, 1000, 0.5},
        {"unknown minimum is 2000", 4250, nan, 6500, 0.5},
        {"maximum below minimum + 100 lifts to it", 1050, 1000, 1050, 0.5},
        {"maximum equal to the minimum", 1050, 1000, 1000, 0.5},
        {"unknown maximum is 6500", 3750, 1000, inf, 0.5},
        {"unknown maximum, NaN", 3750, 1000, nan, 0.5},
        {"unknown maximum above 6500 stays at minimum + 100", 7050, 7000, inf, 0.5},
        {"both unknown", 4250, nan, nan, 0.5},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(FanSpinPhysics::normalizedSpeed(c.rpm, c.minRPM, c.maxRPM), c.normalized, 1e-9)
            << c.name;
    }
}

TEST(FanSpinPhysics, DegreesPerSecondFromMinimumToMaximum) {
    struct Case {
        const char* name;
        float rpm;
        double degrees;
    };
    // With limits 1000 and 6000, any speed from the 50 RPM floor up turns at least 55°/s, even
    // below the minimum (600 gives 55). The top is 55 + 625 = 680°/s, and in between the rate is
    // 55 + 625·s^1.15, where s is the normalized speed. So 3500, with s = 0.5, gives 55 +
    // 625·0.5^1.15.
    const Case cases[] = {
        {"below the floor, not the minimum speed", 40, 0},
        {"unreadable", nan, 0},
        {"at the minimum", 1000, 55},
        {"below the minimum but spinning", 600, 55},
        {"midway", 3500, 55 + 625 * std::pow(0.5, 1.15)},
        {"at the maximum", 6000, 680},
        {"beyond the maximum", 9000, 680},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(FanSpinPhysics::degreesPerSecond(c.rpm, 1000, 6000), c.degrees, 1e-9) << c.name;
    }
    // A fan without limits at 50 RPM still turns, near the slowest speed.
    EXPECT_NEAR(FanSpinPhysics::degreesPerSecond(50, 0, 0), 55 + 625 * std::pow(0.5, 1.15), 1e-9);
}

} // namespace
} // namespace ventoral

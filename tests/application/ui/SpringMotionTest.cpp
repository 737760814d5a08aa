#include "application/ui/SpringMotion.h"

#include <cmath>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

// Qt Quick's own spring step, as its SpringAnimation runs it.
double settle(const SpringMotion& m, double seconds, double* overshoot) {
    double value = 0, velocity = 0;
    *overshoot = 0;
    for (int step = 0; step < static_cast<int>(seconds / 0.016); ++step) {
        velocity = velocity + m.spring * (1 - value) - m.damping * velocity;
        value += velocity * 0.016;
        *overshoot = std::max(*overshoot, value - 1);
    }
    return value;
}

TEST(SpringMotion, ConstantsForTheSpringsThePanelsUse) {
    const struct {
        double response, dampingFraction, spring, damping;
    } cases[] = {
        {0.35, 0.85, 5.157, 0.488},  // the gauge's arc
        {0.25, 0.85, 10.107, 0.684}, // the slider's knob
        {0.5, 0.85, 2.527, 0.342},   // the gauge's number
        {0.18, 0.85, 19.496, 0.950}, // a picture option
        {0.1, 0.85, 63.165, 1.0},    // so stiff that Qt's cap on damping holds
    };
    for (const auto& c : cases) {
        const SpringMotion m = springMotion(c.response, c.dampingFraction);
        EXPECT_NEAR(m.spring, c.spring, 0.001) << c.response;
        EXPECT_NEAR(m.damping, c.damping, 0.001) << c.response;
    }
    EXPECT_EQ(springMotion(0, 0.85), SpringMotion{});
    EXPECT_EQ(springMotion(-1, 0.85), SpringMotion{});
}

TEST(SpringMotion, ItSettlesAsTheResponseSaysWithLittleOvershoot) {
    for (double response : {0.25, 0.35, 0.5}) {
        double overshoot = 0;
        // Well damped (0.85): within a percent after about two responses, barely past it.
        EXPECT_NEAR(settle(springMotion(response, 0.85), 2 * response, &overshoot), 1, 0.02)
            << response;
        EXPECT_LT(overshoot, 0.02) << response;
        // And not there yet after a fifth of it.
        EXPECT_LT(settle(springMotion(response, 0.85), 0.2 * response, &overshoot), 0.7)
            << response;
    }
}

} // namespace
} // namespace ventoral

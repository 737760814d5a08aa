/*
 * Keeps the spinning fan glyph's angle in step with wall-clock time. It derives the glyph's speed,
 * pause state and redraw rate from the fan's RPM range. `tick` feeds each frame's time to the
 * accumulator, and `fanSpinner` scales the drawing values with the normalised speed.
 */
#include "application/ui/SpinPresenter.h"

#include "core/menubar/FanSpinPhysics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ventoral {

double SpinPhaseAccumulator::advance(double t, double degreesPerSecond) {
    // The first call only records the time, and a zero, negative or non-finite speed leaves the
    // angle unchanged.
    if (degreesPerSecond > 0 && std::isfinite(degreesPerSecond) && lastTimestamp) {
        double step = t - *lastTimestamp;
        // Also catches a NaN step: a clock going backwards or garbage never turns the glyph.
        if (!(step > 0)) {
            step = 0;
        }
        // Capping the step stops a long gap between frames from causing a large jump.
        step = std::min(step, maximumStepSeconds);
        // For example, 350 degrees at 90 degrees per second over 0.5 s gives 395, which wraps to
        // 35.
        angleDegrees = std::fmod(angleDegrees + degreesPerSecond * step, 360.0);
    }
    // The time is stored even when the glyph does not turn, so after a pause it resumes from the
    // current time without jumping.
    lastTimestamp = t;
    return angleDegrees * std::numbers::pi / 180.0;
}

namespace SpinGlyph {

double redrawInterval(double degreesPerSecond) {
    return degreesPerSecond < fastDegreesPerSecond ? slowRedrawInterval : fastRedrawInterval;
}

SpinGlyphState state(float rpm, float minRPM, float maxRPM, bool windowActive) {
    SpinGlyphState s;
    s.normalizedSpeed = FanSpinPhysics::normalizedSpeed(rpm, minRPM, maxRPM);
    s.degreesPerSecond = FanSpinPhysics::degreesPerSecond(rpm, minRPM, maxRPM);
    s.paused = s.degreesPerSecond == 0 || !windowActive;
    s.redrawIntervalSeconds = redrawInterval(s.degreesPerSecond);
    return s;
}

double tick(SpinPhaseAccumulator& phase, double now, const SpinGlyphState& state) {
    // A paused glyph passes speed 0, which freezes the angle but still keeps the timestamp
    // current.
    return phase.advance(now, state.paused ? 0 : state.degreesPerSecond);
}

FanSpinnerStyle fanSpinner(const SpinGlyphState& state, double size) {
    const double n = state.normalizedSpeed;
    // At speed 0 the first two values are 0.10 and 0.28, and at full speed 0.18 and 0.53. The
    // third value never drops below 1.6; for example, a size of 20 gives 1.6 and 12.
    return {0.10 + 0.08 * n, 0.28 + 0.25 * n, std::max(0.032 * size, 1.6), 0.6 * size};
}

} // namespace SpinGlyph
} // namespace ventoral

/*
 * Maps a fan's RPM to how fast its glyph turns. normalizedSpeed places the reading between the
 * fan's limits, and degreesPerSecond raises that fraction to speedExponent and spreads it over the
 * 55 to 680 °/s range.
 */
#include "core/menubar/FanSpinPhysics.h"

#include <algorithm>
#include <cmath>

namespace ventoral::FanSpinPhysics {
namespace {

// Limits used when the fan reports none.
constexpr double unknownMinimumRPM = 2000;
constexpr double unknownMaximumRPM = 6500;
// Keeps the span from collapsing when the limits are (nearly) equal.
constexpr double minimumSpanRPM = 100;

bool spins(float rpm) {
    return std::isfinite(rpm) && rpm >= spinFloorRPM;
}

} // namespace

double normalizedSpeed(float rpm, float minRPM, float maxRPM) {
    if (!spins(rpm)) {
        return 0;
    }
    const double lo =
        std::isfinite(minRPM) ? std::max(static_cast<double>(minRPM), 0.0) : unknownMinimumRPM;
    const double floor = lo + minimumSpanRPM;
    // Unknown limits fall back to 2000 and 6500 RPM. If only the minimum is known and it is above
    // 6400, the top becomes that minimum plus 100.
    double hi = floor;
    if (std::isfinite(maxRPM)) {
        hi = std::max(static_cast<double>(maxRPM), floor);
    } else if (floor <= unknownMaximumRPM) {
        hi = unknownMaximumRPM;
    }
    const double n = (static_cast<double>(rpm) - lo) / std::max(hi - lo, minimumSpanRPM);
    return std::clamp(n, 0.0, 1.0);
}

double degreesPerSecond(float rpm, float minRPM, float maxRPM) {
    if (!spins(rpm)) {
        return 0;
    }
    const double n = normalizedSpeed(rpm, minRPM, maxRPM);
    // At 3000 RPM between 2000 and 6500, n is 1000 / 4500 ≈ 0.222 and 0.222^1.15 ≈ 0.177, so the
    // result is 55 + 625 × 0.177 ≈ 166 °/s.
    return minimumDegreesPerSecond + degreesPerSecondRange * std::pow(n, speedExponent);
}

} // namespace ventoral::FanSpinPhysics

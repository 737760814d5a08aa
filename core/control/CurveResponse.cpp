#include "core/control/CurveResponse.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace ventoral {

HysteresisState applyHysteresis(const std::optional<HysteresisState>& previous, double temperature,
                                double percent, double degrees) {
    if (!previous || percent > previous->percent || !(degrees > 0)) {
        return {percent, temperature};
    }
    if (percent < previous->percent && temperature <= previous->riseTemperature - degrees) {
        // The anchor stays where the speed rose: further falls follow the curve at once.
        return {percent, previous->riseTemperature};
    }
    return *previous;
}

double applyRamp(std::optional<double> previous, double wanted, double seconds, double up,
                 double down) {
    if (!previous || !std::isfinite(*previous)) {
        return wanted;
    }
    // A clock set forward counts as one long pass, not as hours that free the fan at once.
    const double elapsed =
        std::isfinite(seconds) ? std::clamp(seconds, 0.0, CurveTiming::longestGap) : 0.0;
    if (wanted > *previous && up > 0) {
        return std::min(wanted, *previous + up * elapsed);
    }
    if (wanted < *previous && down > 0) {
        return std::max(wanted, *previous - down * elapsed);
    }
    return wanted;
}

CurveResponseState respond(const std::optional<CurveResponseState>& previous,
                           const CurveResponse& response, double temperature, double percent,
                           TimePoint now) {
    CurveResponseState next;
    next.hysteresis = applyHysteresis(previous ? std::optional(previous->hysteresis) : std::nullopt,
                                      temperature, percent, response.hysteresis);
    std::optional<double> before;
    double seconds = 0;
    if (previous) {
        before = previous->percent;
        seconds = std::chrono::duration<double>(now - previous->at).count();
    }
    next.percent = std::clamp(
        applyRamp(before, next.hysteresis.percent, seconds, response.rampUp, response.rampDown),
        0.0, 100.0);
    // A second pass over the same reading keeps the time the ramp counts from; a clock set back
    // starts counting again from now.
    next.at = previous && seconds == 0 ? previous->at : now;
    return next;
}

CurveResponseState startingAt(double percent, TimePoint now) {
    // No speed rose anywhere yet: the first fall is the curve's at once.
    const double nowhere = std::numeric_limits<double>::infinity();
    return {{percent, nowhere}, percent, now};
}

} // namespace ventoral

#pragma once

#include "core/common/Clock.h"

#include <optional>

namespace ventoral {

// Where a curve's hysteresis holds a fan: the percent it gives, and the temperature at which
// that percent last rose.
struct HysteresisState {
    double percent = 0;
    double riseTemperature = 0;
    friend bool operator==(const HysteresisState&, const HysteresisState&) = default;
};

// The curve's `percent` at `temperature`, held by a hysteresis of `degrees`: a rise is taken at
// once; a fall only once the temperature is `degrees` below where the speed last rose. With no
// hysteresis the curve is followed exactly.
HysteresisState applyHysteresis(const std::optional<HysteresisState>& previous, double temperature,
                                double percent, double degrees);

namespace CurveTiming {
// Seconds between passes counted at most, whatever the clock says.
inline constexpr double longestGap = 15;
} // namespace CurveTiming

// `wanted` percent, moved from `previous` by at most `up` or `down` percent per second over
// `seconds` (at most `CurveTiming::longestGap`); a limit of 0 is none, and with no previous
// percent `wanted` is taken at once.
double applyRamp(std::optional<double> previous, double wanted, double seconds, double up,
                 double down);

// What a fan's curve held on the last pass, to continue from on the next.
struct CurveResponseState {
    HysteresisState hysteresis;
    double percent = 0; // after the ramp
    TimePoint at{};
    friend bool operator==(const CurveResponseState&, const CurveResponseState&) = default;
};

struct CurveResponse {
    double hysteresis = 0;
    double rampUp = 0;
    double rampDown = 0;
};

// Where a curve starts from when it takes over a fan turning at `percent` of its range: its
// ramp counts from there, and its hysteresis holds nothing yet.
CurveResponseState startingAt(double percent, TimePoint now);

// One pass: the hysteresis, then the ramp over the time since the previous pass.
CurveResponseState respond(const std::optional<CurveResponseState>& previous,
                           const CurveResponse& response, double temperature, double percent,
                           TimePoint now);

} // namespace ventoral

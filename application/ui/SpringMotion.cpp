#include "application/ui/SpringMotion.h"

#include <algorithm>
#include <numbers>

namespace ventoral {

namespace {
constexpr double stepSeconds = 0.016; // Qt Quick's spring step
}

SpringMotion springMotion(double responseSeconds, double dampingFraction) {
    if (!(responseSeconds > 0)) {
        return {}; // no spring: the value is set at once
    }
    const double omega = 2 * std::numbers::pi / responseSeconds;
    // Qt caps its damping at 1 (the velocity is then gone after each step).
    return {omega * omega * stepSeconds,
            std::clamp(2 * std::max(dampingFraction, 0.0) * omega * stepSeconds, 0.0, 1.0)};
}

} // namespace ventoral

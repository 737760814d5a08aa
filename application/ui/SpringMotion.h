#pragma once

namespace ventoral {

// A spring given as it is felt (the time one oscillation would take, and how much of the
// critical damping it has) turned into Qt Quick's SpringAnimation constants. That animation
// steps every 16 ms: velocity += spring·(target − value) − damping·velocity, then
// value += velocity·0.016 s; matching it to ẍ = −ω²(x − target) − 2ζωẋ with ω = 2π/response
// gives spring = ω²·h and damping = 2ζω·h for the step h.
struct SpringMotion {
    double spring = 0;
    double damping = 0;
    friend bool operator==(const SpringMotion&, const SpringMotion&) = default;
};

SpringMotion springMotion(double responseSeconds, double dampingFraction);

} // namespace ventoral

#pragma once

#include <optional>
#include <string_view>

namespace ventoral {

// The angle of one spinning glyph, kept across redraws so that speed changes never make it jump.
struct SpinPhaseAccumulator {
    // A longer gap between two ticks (a stall, a hidden window) advances only this much.
    static constexpr double maximumStepSeconds = 0.25;

    double angleDegrees = 0;
    std::optional<double> lastTimestamp; // seconds

    // Moves the angle on to time `t` (seconds) at `degreesPerSecond`; the angle in radians.
    double advance(double t, double degreesPerSecond);
};

// How a fan glyph turns for one reading of its fan.
struct SpinGlyphState {
    double normalizedSpeed = 0;  // 0...1, also below the spin floor (then 0)
    double degreesPerSecond = 0; // 0 while the fan stands
    bool paused = true;
    double redrawIntervalSeconds = 0; // shortest time between two redraws

    friend bool operator==(const SpinGlyphState&, const SpinGlyphState&) = default;
};

// The disc behind the blades of `FanSpinnerView`, in its tint.
struct FanSpinnerStyle {
    double fillOpacity = 0;
    double borderOpacity = 0;
    double borderWidth = 0;
    double bladesSide = 0; // the blades image is this square

    friend bool operator==(const FanSpinnerStyle&, const FanSpinnerStyle&) = default;
};

namespace SpinGlyph {

inline constexpr std::string_view symbol = "fanblades.fill";
// Slow glyphs look smooth enough at 15 frames a second and cost less.
inline constexpr double fastDegreesPerSecond = 160;
inline constexpr double slowRedrawInterval = 1.0 / 15;
inline constexpr double fastRedrawInterval = 1.0 / 24;

double redrawInterval(double degreesPerSecond);
SpinGlyphState state(float rpm, float minRPM, float maxRPM, bool windowActive);
// One animation tick: the angle in radians at `now`, standing still while paused.
double tick(SpinPhaseAccumulator& phase, double now, const SpinGlyphState& state);
FanSpinnerStyle fanSpinner(const SpinGlyphState& state, double size);

} // namespace SpinGlyph
} // namespace ventoral

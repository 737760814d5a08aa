#pragma once

#include <cmath>
#include <string>

// The temperatures at which the fans are handed back to the firmware, for the application's
// watchdog and the helper's backstop alike, and how messages write them.
namespace ventoral::ThermalPolicy {

// A CPU at or above this is too hot for a slow preset or a held fan.
inline constexpr double tripCelsius = 95.0;
// Below this it has cooled: the watchdog re-arms and the backstop's holds end.
inline constexpr double rearmCelsius = 88.0;
// How long the helper's backstop lets the CPU stay too hot before it hands fans back; the
// application's watchdog, which sees every poll, intervenes at once.
inline constexpr double backstopHoldSeconds = 10.0;
// Fans at this share of their range or more are already doing what they can.
inline constexpr double fansHighFraction = 0.85;

// A threshold as a message writes it: "95°C", "10 seconds".
inline std::string degrees(double celsius) {
    return std::to_string(std::lround(celsius)) + "\u00B0C";
}
inline std::string seconds(double value) {
    return std::to_string(std::lround(value)) + " seconds";
}

} // namespace ventoral::ThermalPolicy

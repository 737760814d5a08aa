#pragma once

namespace ventoral {

// How fast a fan glyph turns for a fan's speed; the status item and the panels' glyphs share it.
namespace FanSpinPhysics {

// Below this a fan counts as stopped.
inline constexpr float spinFloorRPM = 50;
inline constexpr double minimumDegreesPerSecond = 55;
inline constexpr double degreesPerSecondRange = 625;
inline constexpr double speedExponent = 1.15;

// Where `rpm` sits between the fan's limits, 0...1; 0 for a stopped or unreadable fan.
double normalizedSpeed(float rpm, float minRPM, float maxRPM);
// 55 °/s at the fan's minimum up to 680 °/s at its maximum; 0 for a stopped or unreadable fan.
double degreesPerSecond(float rpm, float minRPM, float maxRPM);

} // namespace FanSpinPhysics
} // namespace ventoral

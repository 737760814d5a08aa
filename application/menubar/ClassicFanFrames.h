#pragma once

#include <QColor>
#include <QImage>

namespace ventoral {

// The classic fan's 36 frames, each turned 10° further back than the one before, drawn once
// per size and colour from the project's fan drawing.
namespace ClassicFanFrames {
inline constexpr int count = 36;
inline constexpr double framePoints = 18;
inline constexpr double glyphPoints = 16;

// Frame ((bucket mod 36) + 36) mod 36, `pixels` square, in `color`.
QImage frame(int bucket, int pixels, const QColor& color);
// How many frames have been drawn in this process: each is drawn once.
int drawnCount();
} // namespace ClassicFanFrames

} // namespace ventoral

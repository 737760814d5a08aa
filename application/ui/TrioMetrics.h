#pragma once

#include "application/ui/Palette.h"

namespace ventoral {

// Sizes of the settings chrome (grouped cards, rows, icons, the selection ring), in points.
namespace TrioMetrics {

inline constexpr double cardCorner = 12;
inline constexpr double rowPaddingH = 14;
inline constexpr double rowPaddingV = 10;
inline constexpr double groupSpacing = 18;
inline constexpr double iconSize = 26;
inline constexpr double dividerInset = 52;
inline constexpr double pageMargin = 24;
inline constexpr double selectionRingInset = 5;
inline constexpr double menuPickerWidth = 160;

inline constexpr double selectionRingWidth = 2.5;
inline constexpr double groupBorderWidth = 1;
inline constexpr RoleColor groupBorder{ColorRole::primary, 0.08};
inline constexpr double dividerOpacity = 0.45;
// A settings icon's corner and glyph grow with its side.
inline constexpr double iconCornerFraction = 0.25;
inline constexpr double iconGlyphFraction = 0.52;
inline constexpr double pictureCornerRadius = 7;
inline constexpr RoleColor pictureBorder{ColorRole::primary, 0.12};
// The caption frame is this much wider than its preview.
inline constexpr double pictureCaptionExtraWidth = 6;

// The ring sits outside the view, so its corner grows by the same inset to stay concentric.
constexpr double selectionRingCornerRadius(double cornerRadius) {
    return cornerRadius + selectionRingInset;
}

} // namespace TrioMetrics
} // namespace ventoral

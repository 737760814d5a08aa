#pragma once

#include "core/common/ApplicationId.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <string>
#include <vector>

namespace ventoral::ApplicationIcon {

// The name the icon theme knows it by, also the desktop entry's and the notifications' icon.
inline constexpr const char* themeName = ApplicationId::name;
// Its drawing's units: a square this many across.
inline constexpr double canvas = 256;
// The bitmap sizes the icon theme gets beside the scalable drawing.
inline constexpr int bitmapSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// One filled shape; a second colour makes the fill a gradient from top to bottom.
struct Layer {
    QPainterPath path;
    QColor color;
    QColor gradientEnd; // invalid: a flat fill
};

// The tray's ring, its fan and its dots on a dark tile, from the tray icon's own geometry.
std::vector<Layer> layers();
// `pixels` across, transparent outside the tile.
QImage render(int pixels);
// The same drawing as an SVG document.
std::string svg();
// The installed icon where the theme has it, else the same drawing made here.
QIcon icon();

// SVG path data for `path`: moves, lines and cubic curves, as Qt holds them.
std::string svgPathData(const QPainterPath& path);

} // namespace ventoral::ApplicationIcon

#pragma once

#include <QColor>
#include <string_view>

namespace ventoral {

enum class ColorScheme { light, dark };

// The panels' named colours; each has one light and one dark value.
enum class ColorRole {
    blue,
    teal,
    indigo,
    orange,
    green,
    red,
    yellow,
    cyan,
    purple,
    primary,
    secondary,
    tertiary,
    accent,
    white,
    black,
};
std::string_view rawValue(ColorRole role);

// A named colour at an opacity, resolved against a scheme only when drawn.
struct RoleColor {
    ColorRole role = ColorRole::primary;
    double opacity = 1.0;
    friend bool operator==(const RoleColor&, const RoleColor&) = default;
};

namespace Palette {
// The hairline between rows, before the opacity a view gives it.
inline constexpr RoleColor separator{ColorRole::primary, 0.14};
// The role's colour in the scheme, at full opacity of the role itself (primary and secondary
// carry their own alpha, as label colours do).
QColor color(ColorRole role, ColorScheme scheme);
// The role's colour with `opacity` multiplied into its alpha.
QColor color(RoleColor color, ColorScheme scheme);
// An sRGB colour from components 0...1.
QColor rgb(double red, double green, double blue, double alpha = 1.0);
} // namespace Palette

} // namespace ventoral

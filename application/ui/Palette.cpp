/*
 * Resolves the named colour roles to concrete QColors. A static table holds one light and one dark
 * value per role in the enum's order; color() indexes it by role, picks a value by scheme, and the
 * RoleColor overload then scales that value's alpha by the opacity. rawValue maps the same enum
 * order to lower-case names.
 */
#include "application/ui/Palette.h"

#include <algorithm>
#include <array>

namespace ventoral {
namespace {

struct Pair {
    QColor light;
    QColor dark;
};

// Alpha is set separately through setAlphaF so label roles can carry fractional alphas such as
// 0.85.
QColor rgba8(int r, int g, int b, double alpha = 1.0) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// Indexed by ColorRole.
const std::array<Pair, 15>& pairs() {
    // Built once on first call as a function-local static. Row order must match the ColorRole
    // enumerators exactly because color() casts the role to an index. Adding a role means adding a
    // row here and a name in rawValue, and raising both array sizes.
    static const std::array<Pair, 15> table{{
        {rgba8(0, 122, 255), rgba8(10, 132, 255)},          // blue
        {rgba8(48, 176, 199), rgba8(64, 200, 224)},         // teal
        {rgba8(88, 86, 214), rgba8(94, 92, 230)},           // indigo
        {rgba8(255, 149, 0), rgba8(255, 159, 10)},          // orange
        {rgba8(52, 199, 89), rgba8(48, 209, 88)},           // green
        {rgba8(255, 59, 48), rgba8(255, 69, 58)},           // red
        {rgba8(255, 204, 0), rgba8(255, 214, 10)},          // yellow
        {rgba8(50, 173, 230), rgba8(100, 210, 255)},        // cyan
        {rgba8(175, 82, 222), rgba8(191, 90, 242)},         // purple
        {rgba8(0, 0, 0, 0.85), rgba8(255, 255, 255, 0.85)}, // primary
        {rgba8(0, 0, 0, 0.50), rgba8(255, 255, 255, 0.55)}, // secondary
        {rgba8(0, 0, 0, 0.26), rgba8(255, 255, 255, 0.25)}, // tertiary
        {rgba8(0, 122, 255), rgba8(10, 132, 255)},          // accent
        {rgba8(255, 255, 255), rgba8(255, 255, 255)},       // white
        {rgba8(0, 0, 0), rgba8(0, 0, 0)},                   // black
    }};
    return table;
}

} // namespace

std::string_view rawValue(ColorRole role) {
    static constexpr std::array<std::string_view, 15> names{
        "blue",   "teal",    "indigo",    "orange",   "green",  "red",   "yellow", "cyan",
        "purple", "primary", "secondary", "tertiary", "accent", "white", "black"};
    // The enum value indexes the names directly, so this list must keep the same order as the
    // colour table.
    return names[static_cast<std::size_t>(role)];
}

namespace Palette {

QColor color(ColorRole role, ColorScheme scheme) {
    const Pair& p = pairs()[static_cast<std::size_t>(role)];
    return scheme == ColorScheme::dark ? p.dark : p.light;
}

QColor color(RoleColor c, ColorScheme scheme) {
    QColor result = color(c.role, scheme);
    // Opacity multiplies the role's own alpha rather than replacing it: dark secondary (alpha
    // 0.55) at opacity 0.5 gives 0.275. The clamp keeps an opacity outside 0...1 from pushing the
    // alpha out of range.
    result.setAlphaF(static_cast<float>(result.alphaF() * std::clamp(c.opacity, 0.0, 1.0)));
    return result;
}

QColor rgb(double red, double green, double blue, double alpha) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                            static_cast<float>(blue), static_cast<float>(alpha));
}

} // namespace Palette
} // namespace ventoral

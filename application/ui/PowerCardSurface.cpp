/*
 * Computes fill and stroke colours for power cards. A surface either scales a caller's tint by its
 * own fill and stroke opacities, or uses a fixed silver whose RGB depends on the colour scheme and
 * whose strength depends on whether the card is connected.
 */
#include "application/ui/PowerCardSurface.h"

#include <algorithm>

namespace ventoral {
namespace {

// The existing alpha is scaled, not replaced: alpha 0.5 with opacity 0.4 gives 0.2, and opacity is
// clamped to 0–1 first.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

} // namespace

QColor PowerCardRGB::color() const {
    return Palette::rgb(red, green, blue);
}

QColor PowerCardSilver::fill() const {
    return withOpacity(fillRGB.color(), fillOpacity);
}

QColor PowerCardSilver::stroke() const {
    return withOpacity(strokeRGB.color(), strokeOpacity);
}

// Connected cards get stronger fill and stroke opacities; the RGB triples depend only on the
// scheme.
PowerCardSilver PowerCardSilver::values(Role role, ColorScheme scheme) {
    const bool connected = role == Role::connected;
    if (scheme == ColorScheme::dark) {
        return {{0.70, 0.78, 0.92},
                connected ? 0.22 : 0.12,
                {0.82, 0.89, 1.00},
                connected ? 0.34 : 0.18};
    }
    return {
        {0.62, 0.69, 0.79}, connected ? 0.22 : 0.12, {0.35, 0.43, 0.56}, connected ? 0.30 : 0.18};
}

PowerCardSurface PowerCardSurface::tint(double fillOpacity, double strokeOpacity) {
    // silverRole is set only to fill the field; a tint surface never reads it.
    return {Kind::tint, fillOpacity, strokeOpacity, PowerCardSilver::Role::connected};
}

PowerCardSurface PowerCardSurface::silver(PowerCardSilver::Role role) {
    return {Kind::silver, 0, 0, role};
}

QColor PowerCardSurface::fill(const QColor& tint, ColorScheme scheme) const {
    // A silver surface ignores the tint passed in and draws from its own role and scheme.
    if (kind == Kind::silver) {
        return PowerCardSilver::values(silverRole, scheme).fill();
    }
    return withOpacity(tint, fillOpacity);
}

QColor PowerCardSurface::fill(ColorRole tint, ColorScheme scheme) const {
    return fill(Palette::color(tint, scheme), scheme);
}

QColor PowerCardSurface::stroke(const QColor& tint, ColorScheme scheme) const {
    if (kind == Kind::silver) {
        return PowerCardSilver::values(silverRole, scheme).stroke();
    }
    return withOpacity(tint, strokeOpacity);
}

QColor PowerCardSurface::stroke(ColorRole tint, ColorScheme scheme) const {
    return stroke(Palette::color(tint, scheme), scheme);
}

} // namespace ventoral

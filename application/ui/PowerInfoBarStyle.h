/*
 * Declares the look of the power info bar: the style picked for each item kind, and the card built
 * from one item with its fill and stroke. The card's colours are produced by the style's surface
 * from the style's tint. A card without a value draws a placeholder bar, whose size and colour are
 * given by the constants here.
 */
#pragma once

#include "application/ui/Palette.h"
#include "application/ui/PowerCardSurface.h"
#include "core/power/PowerInfoBarState.h"

#include <QColor>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// The tint role is handed to the surface to colour the card, while the symbol and size set the
// glyph.
struct PowerInfoBarStyle {
    ColorRole tint = ColorRole::primary;
    std::string_view symbol;
    double symbolSize = 0;
    PowerCardSurface surface;

    friend bool operator==(const PowerInfoBarStyle&, const PowerInfoBarStyle&) = default;
};

PowerInfoBarStyle powerInfoBarStyle(PowerInfoBarKind kind);

// One card of the info bar, ready to draw.
struct PowerInfoBarCard {
    std::string id;
    std::string title;
    std::optional<std::string> value; // none: the placeholder bar stands in for it
    std::string tooltip;
    PowerInfoBarStyle style;

    // An empty string still counts as a value; only a missing value shows the placeholder.
    bool showsPlaceholder() const { return !value.has_value(); }
    QColor fill(ColorScheme scheme) const { return style.surface.fill(style.tint, scheme); }
    QColor stroke(ColorScheme scheme) const { return style.surface.stroke(style.tint, scheme); }

    friend bool operator==(const PowerInfoBarCard&, const PowerInfoBarCard&) = default;
};

namespace PowerInfoBar {

// These are spacing in points between cards, between a card's rows, and between its symbol and
// text, followed by the card's inner padding.
inline constexpr double cardSpacing = 8;
inline constexpr double columnSpacing = 2;
inline constexpr double symbolSpacing = 5;
inline constexpr double paddingH = 8;
inline constexpr double paddingV = 7;
// These give the size and corner radius of the bar drawn in place of a missing value.
inline constexpr double placeholderWidth = 42;
inline constexpr double placeholderHeight = 12;
inline constexpr double placeholderRadius = 3;
inline constexpr RoleColor placeholderFill{ColorRole::secondary, 0.18};

// One card per item, in the items' order.
std::vector<PowerInfoBarCard> cards(const PowerInfoBarState& state);

} // namespace PowerInfoBar
} // namespace ventoral

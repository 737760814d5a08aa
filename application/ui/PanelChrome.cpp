/*
 * Holds the per-state looks of the panels' smaller controls as pure functions of hover, selection,
 * enabled state or size: the energy-apps list, back button, action glyph, settings icons, picture
 * captions, selection ring and menu items. Results are RoleColors and plain numbers; PanelRules
 * resolves the colours for the current scheme and passes everything to the views.
 */
#include "application/ui/PanelChrome.h"

#include "application/ui/TrioMetrics.h"

#include <Qt>

namespace ventoral {

namespace HighEnergyApps {

HighEnergyAppsMetrics metrics(bool compact) {
    if (compact) {
        // Values in HighEnergyAppsMetrics field order; only the full form turns dividers on.
        return {8, 4.5, 8, 6, 16, 12, 11.5, false};
    }
    return {14, 8, 14, 10, 20, 12.5, 12, true};
}

bool dividerFollows(std::size_t index, std::size_t count, bool compact) {
    // Compact lists never get dividers; otherwise every row but the last does, so with count 3
    // rows 0 and 1 are followed by one and row 2 is not.
    return !compact && index + 1 < count;
}

} // namespace HighEnergyApps

namespace NavigationBack {
std::optional<RoleColor> background(bool hovered) {
    return hovered ? std::optional(RoleColor{ColorRole::primary, 0.08}) : std::nullopt;
}
} // namespace NavigationBack

namespace ActionGlyph {
ColorRole foreground(bool hovered) {
    return hovered ? ColorRole::primary : ColorRole::secondary;
}
std::optional<RoleColor> circle(bool hovered) {
    return hovered ? std::optional(RoleColor{ColorRole::primary, 0.09}) : std::nullopt;
}
} // namespace ActionGlyph

namespace SettingsChrome {

SettingsIconShape icon(double size) {
    // Corner radius and symbol size both scale linearly with the icon's size.
    return {size * TrioMetrics::iconCornerFraction, size * TrioMetrics::iconGlyphFraction};
}

PictureCaption caption(bool selected, double previewWidth) {
    return {selected, selected ? ColorRole::primary : ColorRole::secondary,
            previewWidth + TrioMetrics::pictureCaptionExtraWidth};
}

SelectionRing selectionRing(bool selected, double cornerRadius) {
    // Ring geometry is the same whether selected or not; only the colour differs, clear when
    // unselected.
    return {TrioMetrics::selectionRingInset, TrioMetrics::selectionRingCornerRadius(cornerRadius),
            TrioMetrics::selectionRingWidth,
            selected ? std::optional(RoleColor{ColorRole::accent, 1}) : std::nullopt};
}

} // namespace SettingsChrome
namespace PanelMenuChrome {

ItemLook item(bool destructive, bool highlighted, bool enabled) {
    // Disabled wins over destructive and highlighted: tertiary content and no fill.
    if (!enabled) {
        return {{ColorRole::tertiary, 1}, std::nullopt};
    }
    const ColorRole tint = destructive ? ColorRole::red : ColorRole::accent;
    if (highlighted) {
        // A highlighted item is filled with red when destructive and accent otherwise, with white
        // content on top.
        return {{ColorRole::white, 1}, RoleColor{tint, 1}};
    }
    return {{destructive ? ColorRole::red : ColorRole::primary, 1}, std::nullopt};
}

} // namespace PanelMenuChrome

bool isActivationKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace ventoral

/*
 * Picks the live preview card's paint, appearance button and status-item content from a wallpaper
 * flag and the menu bar settings. The functions keep no state and each returns a plain value that
 * PanelRules::preview and PanelRules::previewStatusItem turn into maps for the views.
 */
#include "application/ui/MenuBarPreviewPresenter.h"

namespace ventoral::MenuBarPreview {

MenuBarPreviewColors colors(bool isDarkBackground) {
    if (isDarkBackground) {
        // Values follow MenuBarPreviewColors' field order: label, secondary, the two background
        // corners, button foreground, button capsule, status-item background.
        return {{ColorRole::white, 0.95},       {ColorRole::white, 0.55},
                Palette::rgb(0.11, 0.13, 0.18), Palette::rgb(0.08, 0.09, 0.13),
                {ColorRole::white, 0.82},       {ColorRole::white, 0.14},
                {ColorRole::white, 0.12}};
    }
    return {{ColorRole::black, 0.88},       {ColorRole::black, 0.48},
            Palette::rgb(0.91, 0.93, 0.97), Palette::rgb(0.85, 0.88, 0.93),
            {ColorRole::black, 0.82},       {ColorRole::black, 0.08},
            {ColorRole::black, 0.08}};
}

MenuBarPreviewAppearanceButton appearanceButton(bool isDarkBackground) {
    if (isDarkBackground) {
        return {darkSymbol, darkText};
    }
    return {lightSymbol, lightText};
}

MenuBarPreviewStatusItem statusItem(const MenuBarDisplaySettings& settings, bool hasTrioImage,
                                    const std::string& labelText) {
    MenuBarPreviewStatusItem item;
    // With showIcon off the icon stays none, while the label still shows whenever labelText is
    // non-empty.
    if (settings.showIcon) {
        if (settings.iconStyle == MenuBarIconStyle::fanBlades) {
            item.icon = MenuBarPreviewIcon::spinningFan;
        } else {
            // Any style other than fanBlades uses the Trio image, or the fallback glyph when no
            // image could be rendered.
            item.icon =
                hasTrioImage ? MenuBarPreviewIcon::trioImage : MenuBarPreviewIcon::fallbackGlyph;
        }
    }
    item.showsLabel = !labelText.empty();
    return item;
}

} // namespace ventoral::MenuBarPreview

#pragma once

#include "application/ui/Palette.h"
#include "application/ui/SpinPresenter.h"
#include "core/menubar/MenuBarDisplaySettings.h"

#include <QColor>
#include <string>
#include <string_view>

namespace ventoral {

// The live preview card's paint for the desktop it imitates (dark or light wallpaper), which
// is independent of the panel's own colour scheme.
struct MenuBarPreviewColors {
    RoleColor label;
    RoleColor secondary;
    QColor backgroundTopLeading;
    QColor backgroundBottomTrailing;
    RoleColor buttonForeground;
    RoleColor buttonCapsule;
    RoleColor statusItemBackground;

    friend bool operator==(const MenuBarPreviewColors&, const MenuBarPreviewColors&) = default;
};

// The appearance toggle at the left of the mock menu bar.
struct MenuBarPreviewAppearanceButton {
    std::string_view symbol;
    std::string_view text;

    friend bool operator==(const MenuBarPreviewAppearanceButton&,
                           const MenuBarPreviewAppearanceButton&) = default;
};

// What the previewed status item shows before its label text.
enum class MenuBarPreviewIcon { none, spinningFan, trioImage, fallbackGlyph };

struct MenuBarPreviewStatusItem {
    MenuBarPreviewIcon icon = MenuBarPreviewIcon::none;
    bool showsLabel = false;

    friend bool operator==(const MenuBarPreviewStatusItem&,
                           const MenuBarPreviewStatusItem&) = default;
};

namespace MenuBarPreview {

inline constexpr std::string_view darkSymbol = "moon.fill";
inline constexpr std::string_view darkText = "Dark Menu Bar";
inline constexpr std::string_view lightSymbol = "sun.max.fill";
inline constexpr std::string_view lightText = "Light Menu Bar";
inline constexpr std::string_view appearanceTooltip =
    "Preview menu bar item on Dark vs Light desktop wallpaper";
inline constexpr std::string_view wifiSymbol = "wifi";
inline constexpr std::string_view controlsSymbol = "switch.2";
inline constexpr std::string_view clockText = "Fri 11:30 PM";

inline constexpr double barHeight = 44;
inline constexpr double barPaddingH = 14;
inline constexpr double barCornerRadius = 12;
inline constexpr RoleColor barBorder{ColorRole::primary, 0.10};
inline constexpr double toggleSeconds = 0.18;
inline constexpr double buttonPaddingH = 9;
inline constexpr double buttonPaddingV = 4.5;
inline constexpr double statusItemPaddingH = 9;
inline constexpr double statusItemPaddingV = 4;
inline constexpr double statusItemCornerRadius = 6;
inline constexpr double fanGlyphPointSize = 16;
// Drawn at `fanGlyphPointSize` when the Trio image cannot be rendered.
inline constexpr std::string_view fallbackSymbol = SpinGlyph::symbol;
inline constexpr double trioImagePointSize = 22;

MenuBarPreviewColors colors(bool isDarkBackground);
MenuBarPreviewAppearanceButton appearanceButton(bool isDarkBackground);
MenuBarPreviewStatusItem statusItem(const MenuBarDisplaySettings& settings, bool hasTrioImage,
                                    const std::string& labelText);

} // namespace MenuBarPreview
} // namespace ventoral

/*
 * Tests the menu bar preview presenter: the colour set that imitates a dark or light wallpaper,
 * the appearance toggle button, the fixed clock and symbol names, and which icon the status item
 * shows for given display settings. Every symbol name must exist in SymbolTable. A last test
 * checks that TrioMetrics keeps the selection ring's corner in step with the tile it surrounds.
 */
#include "application/ui/MenuBarPreviewPresenter.h"

#include "application/ui/SymbolTable.h"
#include "application/ui/TrioMetrics.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(MenuBarPreview, ColoursFollowTheImitatedWallpaper) {
    // The dark wallpaper uses white roles and the light one black roles, at set opacities, over
    // fixed RGB gradient backgrounds.
    const MenuBarPreviewColors dark = MenuBarPreview::colors(true);
    EXPECT_EQ(dark.label, (RoleColor{ColorRole::white, 0.95}));
    EXPECT_EQ(dark.secondary, (RoleColor{ColorRole::white, 0.55}));
    EXPECT_EQ(dark.backgroundTopLeading, Palette::rgb(0.11, 0.13, 0.18));
    EXPECT_EQ(dark.backgroundBottomTrailing, Palette::rgb(0.08, 0.09, 0.13));
    EXPECT_EQ(dark.buttonForeground, (RoleColor{ColorRole::white, 0.82}));
    EXPECT_EQ(dark.buttonCapsule, (RoleColor{ColorRole::white, 0.14}));
    EXPECT_EQ(dark.statusItemBackground, (RoleColor{ColorRole::white, 0.12}));

    const MenuBarPreviewColors light = MenuBarPreview::colors(false);
    EXPECT_EQ(light.label, (RoleColor{ColorRole::black, 0.88}));
    EXPECT_EQ(light.secondary, (RoleColor{ColorRole::black, 0.48}));
    EXPECT_EQ(light.backgroundTopLeading, Palette::rgb(0.91, 0.93, 0.97));
    EXPECT_EQ(light.backgroundBottomTrailing, Palette::rgb(0.85, 0.88, 0.93));
    EXPECT_EQ(light.buttonForeground, (RoleColor{ColorRole::black, 0.82}));
    EXPECT_EQ(light.buttonCapsule, (RoleColor{ColorRole::black, 0.08}));
    EXPECT_EQ(light.statusItemBackground, (RoleColor{ColorRole::black, 0.08}));
    // White and black stay themselves in either panel scheme.
    EXPECT_EQ(Palette::color(dark.label, ColorScheme::light),
              Palette::color(dark.label, ColorScheme::dark));
}

TEST(MenuBarPreview, AppearanceButtonAndFixedTexts) {
    EXPECT_EQ(MenuBarPreview::appearanceButton(true),
              (MenuBarPreviewAppearanceButton{"moon.fill", "Dark Menu Bar"}));
    EXPECT_EQ(MenuBarPreview::appearanceButton(false),
              (MenuBarPreviewAppearanceButton{"sun.max.fill", "Light Menu Bar"}));
    EXPECT_EQ(MenuBarPreview::appearanceTooltip,
              "Preview menu bar item on Dark vs Light desktop wallpaper");
    EXPECT_EQ(MenuBarPreview::clockText, "Fri 11:30 PM");
    EXPECT_EQ(MenuBarPreview::fallbackSymbol, "fanblades.fill");
    // Each symbol the preview may draw must resolve in SymbolTable, including the fallback used
    // when no trio image exists.
    for (const auto symbol :
         {MenuBarPreview::darkSymbol, MenuBarPreview::lightSymbol, MenuBarPreview::wifiSymbol,
          MenuBarPreview::controlsSymbol, MenuBarPreview::fallbackSymbol}) {
        EXPECT_TRUE(SymbolTable::glyph(symbol)) << symbol;
    }
}

TEST(MenuBarPreview, StatusItemShowsTheChosenIconThenTheLabel) {
    MenuBarDisplaySettings hidden;
    hidden.showIcon = false;
    MenuBarDisplaySettings fan;
    fan.iconStyle = MenuBarIconStyle::fanBlades;
    MenuBarDisplaySettings trio;
    trio.iconStyle = MenuBarIconStyle::trioRing;
    using I = MenuBarPreviewIcon;
    struct Case {
        const char* name;
        MenuBarDisplaySettings settings;
        bool hasTrioImage;
        std::string label;
        MenuBarPreviewStatusItem item;
    };
    // The icon follows showIcon, the icon style and whether a trio image exists; in these cases
    // the second field is true exactly when the label is non-empty.
    const Case cases[] = {
        {"icon hidden", hidden, true, "42%", {I::none, true}},
        {"fan blades spin", fan, false, "42%", {I::spinningFan, true}},
        {"trio image", trio, true, "", {I::trioImage, false}},
        {"trio without an image falls back to the fan glyph",
         trio,
         false,
         "",
         {I::fallbackGlyph, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarPreview::statusItem(c.settings, c.hasTrioImage, c.label), c.item)
            << c.name;
    }
}

TEST(TrioMetrics, SelectionRingStaysConcentricOutsideTheTile) {
    // A picture tile of corner 7 gets its ring 5 points outside, at corner 12.
    EXPECT_EQ(TrioMetrics::selectionRingCornerRadius(TrioMetrics::pictureCornerRadius), 12);
    // A zero corner gives a ring radius equal to the inset alone, matching radius = corner +
    // inset.
    EXPECT_EQ(TrioMetrics::selectionRingCornerRadius(0), TrioMetrics::selectionRingInset);
}

} // namespace
} // namespace ventoral

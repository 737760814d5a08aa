/*
 * Tests Palette's mapping from a colour role and scheme to a QColor, and PanelPalette, which
 * exposes each role as a named Qt property in the theme's current scheme. Both loops step through
 * ColorRole as integers from 0 to black, so they assume the roles are contiguous and black is the
 * last.
 */
#include "application/ui/Palette.h"

#include "application/ui/PanelTheme.h"

#include <QMetaProperty>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(Palette, EveryRoleHasALightAndADarkValueAndOpacityMultiplies) {
    // A role added after black would be skipped here and in the property count check.
    for (int i = 0; i <= static_cast<int>(ColorRole::black); ++i) {
        const auto role = static_cast<ColorRole>(i);
        EXPECT_FALSE(rawValue(role).empty());
        EXPECT_TRUE(Palette::color(role, ColorScheme::light).isValid()) << rawValue(role);
        EXPECT_TRUE(Palette::color(role, ColorScheme::dark).isValid()) << rawValue(role);
    }
    // Label colours are dark on light and light on dark.
    EXPECT_LT(Palette::color(ColorRole::primary, ColorScheme::light).lightnessF(), 0.2);
    EXPECT_GT(Palette::color(ColorRole::primary, ColorScheme::dark).lightnessF(), 0.8);
    const QColor secondary = Palette::color(ColorRole::secondary, ColorScheme::dark);
    // Opacity multiplies the role's own alpha: dark secondary is already translucent, and 0.5
    // halves it.
    EXPECT_NEAR(Palette::color({ColorRole::secondary, 0.5}, ColorScheme::dark).alphaF(),
                secondary.alphaF() * 0.5, 1e-3);
    // Blue comes out with an alpha of 0.16 when 0.16 is asked for, so its base alpha is 1.
    EXPECT_NEAR(Palette::color({ColorRole::blue, 0.16}, ColorScheme::light).alphaF(), 0.16, 1e-3);
}

// The views read each role by its name, in the theme's scheme, and follow a change of scheme.
TEST(Palette, TheThemesPaletteNamesEveryRoleInItsScheme) {
    PanelTheme theme;
    PanelPalette& palette = *theme.palette();
    const QMetaObject* meta = palette.metaObject();
    // Properties beyond QObject's own must number exactly one per role.
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(),
              static_cast<int>(ColorRole::black) + 1);
    int changes = 0;
    QObject::connect(&palette, &PanelPalette::changed, [&] { ++changes; });
    // Light comes first, so setDark(false) changes nothing; only the switch to dark may emit
    // changed.
    for (bool dark : {false, true}) {
        theme.setDark(dark);
        const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
        for (int i = 0; i <= static_cast<int>(ColorRole::black); ++i) {
            const auto role = static_cast<ColorRole>(i);
            const std::string name(rawValue(role));
            EXPECT_EQ(palette.property(name.c_str()).value<QColor>(), Palette::color(role, scheme))
                << name << (dark ? " dark" : " light");
        }
    }
    EXPECT_EQ(changes, 1); // light was already the scheme
}

} // namespace
} // namespace ventoral

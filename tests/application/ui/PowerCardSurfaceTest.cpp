/*
 * Pins down the colours behind the power cards: PowerCardSilver holds a fixed RGB and opacity per
 * role and colour scheme, PowerCardSurface either tints the content colour or uses that silver,
 * and powerInfoBarStyle and PowerInfoBar map each info-bar kind to a colour role, symbol, icon
 * size and surface. The tests move from the value table to the surfaces built on it, then to the
 * cards the bar builds from its state, checking that each symbol named resolves in SymbolTable.
 */
#include "application/ui/PowerCardSurface.h"

#include "application/ui/PowerInfoBarStyle.h"
#include "application/ui/SymbolTable.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

using Role = PowerCardSilver::Role;

// The RGB triples depend only on the scheme; connected and disconnected differ only in their fill
// and stroke opacities (dark 0.22 and 0.34 against 0.12 and 0.18).
TEST(PowerCardSilver, ValuesByRoleAndScheme) {
    struct Case {
        Role role;
        ColorScheme scheme;
        PowerCardSilver values;
    };
    const Case cases[] = {
        {Role::connected, ColorScheme::dark, {{0.70, 0.78, 0.92}, 0.22, {0.82, 0.89, 1.00}, 0.34}},
        {Role::disconnected,
         ColorScheme::dark,
         {{0.70, 0.78, 0.92}, 0.12, {0.82, 0.89, 1.00}, 0.18}},
        {Role::connected, ColorScheme::light, {{0.62, 0.69, 0.79}, 0.22, {0.35, 0.43, 0.56}, 0.30}},
        {Role::disconnected,
         ColorScheme::light,
         {{0.62, 0.69, 0.79}, 0.12, {0.35, 0.43, 0.56}, 0.18}},
    };
    for (const auto& c : cases) {
        const PowerCardSilver v = PowerCardSilver::values(c.role, c.scheme);
        EXPECT_EQ(v, c.values);
        // QColor keeps channels as 16-bit integers, so converted values are compared within 1e-3
        // rather than exactly.
        EXPECT_NEAR(v.fill().alphaF(), c.values.fillOpacity, 1e-3);
        EXPECT_NEAR(v.stroke().alphaF(), c.values.strokeOpacity, 1e-3);
        EXPECT_NEAR(v.fill().redF(), c.values.fillRGB.red, 1e-3);
        EXPECT_NEAR(v.stroke().blueF(), c.values.strokeRGB.blue, 1e-3);
    }
    // A bare RGB converts to an opaque colour.
    EXPECT_EQ((PowerCardRGB{0.35, 0.43, 0.56}.color().alphaF()), 1.0f);
}

TEST(PowerCardSurface, TintTakesTheContentColourSilverIgnoresIt) {
    // The two arguments are the fill and stroke opacities applied to whatever content colour is
    // passed.
    const PowerCardSurface tint = PowerCardSurface::tint(0.16, 0.3);
    const QColor green = Palette::color(ColorRole::green, ColorScheme::dark);
    EXPECT_EQ(tint.fill(ColorRole::green, ColorScheme::dark),
              Palette::color({ColorRole::green, 0.16}, ColorScheme::dark));
    EXPECT_EQ(tint.stroke(ColorRole::green, ColorScheme::dark),
              Palette::color({ColorRole::green, 0.3}, ColorScheme::dark));
    EXPECT_NEAR(tint.fill(green, ColorScheme::dark).alphaF(), 0.16, 1e-3);
    EXPECT_EQ(tint.fill(green, ColorScheme::dark).rgb(), green.rgb());
    // A tint that carries its own alpha keeps it multiplied in.
    QColor halfRed = Qt::red;
    halfRed.setAlphaF(0.5f);
    // 0.5 alpha × 0.3 stroke opacity = 0.15.
    EXPECT_NEAR(tint.stroke(halfRed, ColorScheme::light).alphaF(), 0.15, 1e-3);

    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const auto role : {Role::connected, Role::disconnected}) {
            // Silver ignores the content colour, so passing green still yields the silver values
            // for the role and scheme.
            const PowerCardSurface silver = PowerCardSurface::silver(role);
            EXPECT_EQ(silver.fill(ColorRole::green, scheme),
                      PowerCardSilver::values(role, scheme).fill());
            EXPECT_EQ(silver.stroke(green, scheme), PowerCardSilver::values(role, scheme).stroke());
        }
    }
    // Surfaces compare unequal when their role or opacities differ.
    EXPECT_NE(PowerCardSurface::silver(Role::connected),
              PowerCardSurface::silver(Role::disconnected));
    EXPECT_NE(PowerCardSurface::tint(0.16, 0.3), PowerCardSurface::tint(0.16, 0.2));
    EXPECT_EQ(PowerCardSurface::tint(0.16, 0.3), tint);
}

TEST(PowerInfoBarStyle, StyleByKind) {
    using K = PowerInfoBarKind;
    const PowerCardSurface tinted = PowerCardSurface::tint(0.16, 0.3);
    struct Case {
        K kind;
        PowerInfoBarStyle style;
    };
    const Case cases[] = {
        {K::input,
         {ColorRole::primary, "powerplug.fill", 14, PowerCardSurface::silver(Role::connected)}},
        {K::inputDisconnected,
         {ColorRole::secondary, "powerplug", 14, PowerCardSurface::silver(Role::disconnected)}},
        {K::batteryCharging, {ColorRole::green, "battery.100percent.bolt", 12, tinted}},
        {K::batteryDischarging, {ColorRole::orange, "battery.100percent", 12, tinted}},
        {K::batteryIdle, {ColorRole::secondary, "battery.100percent", 12, tinted}},
        {K::system, {ColorRole::blue, "laptopcomputer", 13, tinted}},
    };
    for (const auto& c : cases) {
        // rawValue(kind) labels a failing case.
        EXPECT_EQ(powerInfoBarStyle(c.kind), c.style) << rawValue(c.kind);
        // Each style symbol must resolve to a glyph in SymbolTable.
        EXPECT_TRUE(SymbolTable::glyph(c.style.symbol)) << c.style.symbol;
    }
}

TEST(PowerInfoBar, CardsInItemOrderWithPlaceholderForMissingValues) {
    const PowerInfoBarState state{{
        {PowerInfoBarKind::inputDisconnected, "0.0 W", "Power adapter disconnected"},
        {PowerInfoBarKind::batteryDischarging, "12.0 W", "Battery discharge"},
        {PowerInfoBarKind::system, std::nullopt, "System power"},
    }};
    // Cards keep the state's item order; the id is the kind's raw name and the title groups kinds,
    // "Input" for the disconnected input and "Battery" for discharging.
    const auto cards = PowerInfoBar::cards(state);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].id, "inputDisconnected");
    EXPECT_EQ(cards[0].title, "Input");
    EXPECT_EQ(cards[0].tooltip, "Power adapter disconnected");
    EXPECT_FALSE(cards[0].showsPlaceholder());
    // The disconnected input card takes the disconnected silver, while the battery card below
    // strokes with its orange role at 0.3.
    EXPECT_EQ(cards[0].fill(ColorScheme::dark),
              PowerCardSilver::values(Role::disconnected, ColorScheme::dark).fill());
    EXPECT_EQ(cards[1].title, "Battery");
    EXPECT_EQ(cards[1].stroke(ColorScheme::light),
              Palette::color({ColorRole::orange, 0.3}, ColorScheme::light));
    EXPECT_EQ(cards[2].id, "system");
    // A missing value makes the card show a placeholder, filled with secondary at 0.18.
    EXPECT_TRUE(cards[2].showsPlaceholder());
    EXPECT_EQ(cards[2].value, std::nullopt);
    EXPECT_EQ(PowerInfoBar::placeholderFill, (RoleColor{ColorRole::secondary, 0.18}));
    // An empty state yields no cards.
    EXPECT_TRUE(PowerInfoBar::cards({}).empty());
}

} // namespace
} // namespace ventoral

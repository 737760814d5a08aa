/*
 * Checks the thermal gauge presenter: the level colour and ring gradient for each temperature
 * band, and the gauge built for a reading within a range. The gauge checks cover the arc's
 * fraction and end, the number's text and rounding, the track colour, and the sizes derived from
 * the gauge size.
 */
#include "application/ui/ThermalGaugePresenter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

using namespace ThermalGaugePresenter;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ThermalGauge, LevelAndRingColoursByBand) {
    const QColor blue = Palette::rgb(0.14, 0.58, 0.94);
    const QColor green = Palette::rgb(0.14, 0.72, 0.40);
    const QColor orange = Palette::rgb(0.94, 0.56, 0.06);
    const QColor red = Palette::rgb(0.92, 0.24, 0.24);
    const ThermalRingColors cool{blue, Palette::rgb(0.12, 0.74, 0.60)};
    const ThermalRingColors warm{Palette::rgb(0.14, 0.74, 0.52), Palette::rgb(0.94, 0.66, 0.10)};
    const ThermalRingColors hot{orange, Palette::rgb(0.94, 0.34, 0.14)};
    const ThermalRingColors critical{Palette::rgb(0.94, 0.34, 0.14),
                                     Palette::rgb(0.90, 0.18, 0.20)};
    struct Case {
        double t;
        QColor level;
        ThermalRingColors ring;
    };
    // Bands change at 52, 68 and 82 °C, and each boundary belongs to the band above it: 51.99 is
    // still blue, while 52 is green.
    const Case cases[] = {
        {-10, blue, cool}, {51.99, blue, cool},  {52, green, warm},   {67.99, green, warm},
        {68, orange, hot}, {81.99, orange, hot}, {82, red, critical}, {150, red, critical},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thermalColor(c.t), c.level) << c.t;
        EXPECT_EQ(gradientColors(c.t), c.ring) << c.t;
    }
}

TEST(ThermalGauge, ArcAndNumberForAReading) {
    struct Case {
        const char* name;
        double temperature, minTemp, maxTemp;
        double fraction;
        double valueEnd;
        QColor level;
        std::string number;
    };
    const QColor green = Palette::rgb(0.14, 0.72, 0.40);
    const QColor blue = Palette::rgb(0.14, 0.58, 0.94);
    const QColor orange = Palette::rgb(0.94, 0.56, 0.06);
    const QColor red = Palette::rgb(0.92, 0.24, 0.24);
    // The value arc ends at 0.15 + 0.7 × fraction of a turn, so 64.5 in 25–105 gives 39.5 / 80 =
    // 0.49375 and an end of 0.495625. Empty, reversed or infinite ranges give fraction 0. A
    // missing temperature shows a dash coloured as the minimum, and 70 °C is orange. Halves round
    // away from zero, and −0.3 reads as 0.
    const Case cases[] = {
        {"midway", 65, 25, 105, 0.5, 0.5, green, "65"},
        {"beyond the top fills the track", 110, 25, 105, 1, 0.85, red, "110"},
        {"below the bottom is empty", 20, 25, 105, 0, 0.15, blue, "20"},
        {"empty range", 65, 65, 65, 0, 0.15, green, "65"},
        {"reversed range", 65, 105, 25, 0, 0.15, green, "65"},
        {"no temperature: dash, colour of the minimum", nan, 70, 105, 0, 0.15, orange, "\u2014"},
        {"infinite limit", 65, 25, std::numeric_limits<double>::infinity(), 0, 0.15, green, "65"},
        {"half rounds away from zero", 64.5, 25, 105, 0.49375, 0.495625, green, "65"},
        {"just below zero reads 0", -0.3, 25, 105, 0, 0.15, blue, "0"},
        {"negative half", -2.5, -10, 10, 0.375, 0.4125, blue, "-3"},
    };
    for (const auto& c : cases) {
        const ThermalGauge g = gauge(c.temperature, c.minTemp, c.maxTemp, 120, ColorScheme::dark);
        EXPECT_NEAR(g.fraction, c.fraction, 1e-9) << c.name;
        EXPECT_NEAR(g.valueEnd, c.valueEnd, 1e-9) << c.name;
        EXPECT_EQ(g.levelColor, c.level) << c.name;
        // With no temperature the ring follows the minimum, just as the level colour does.
        EXPECT_EQ(g.ringColors,
                  gradientColors(std::isnan(c.temperature) ? c.minTemp : c.temperature))
            << c.name;
        EXPECT_EQ(g.number, c.number) << c.name;
        EXPECT_EQ(g.hasValueArc(), c.fraction > 0) << c.name;
    }
    EXPECT_EQ(ThermalGauge::unit, "\u00B0C");
}

TEST(ThermalGauge, TrackAndSizesFollowSchemeAndSize) {
    const ThermalGauge dark = gauge(65, 25, 105, 120, ColorScheme::dark);
    const ThermalGauge light = gauge(65, 25, 105, 120, ColorScheme::light);
    // Only the track's opacity depends on the scheme: 0.12 on dark and 0.09 on light.
    EXPECT_EQ(dark.trackColor, (RoleColor{ColorRole::primary, 0.12}));
    EXPECT_EQ(light.trackColor, (RoleColor{ColorRole::primary, 0.09}));
    // At size 120 each size is a fixed fraction of it: stroke 0.085, icon 0.14, number 0.25 and
    // unit 0.12.
    EXPECT_NEAR(dark.strokeWidth, 10.2, 1e-9);
    EXPECT_NEAR(dark.iconPointSize, 16.8, 1e-9);
    EXPECT_NEAR(dark.numberPointSize, 30, 1e-9);
    EXPECT_NEAR(dark.unitPointSize, 14.4, 1e-9);
    // The 252° track: from 0.15 to 0.85 of a turn, opening turned to face down.
    EXPECT_NEAR((ThermalGauge::trackEnd - ThermalGauge::trimStart) * 360, 252, 1e-9);
}

} // namespace
} // namespace ventoral

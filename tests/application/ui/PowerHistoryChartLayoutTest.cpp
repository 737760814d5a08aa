/*
 * Checks the power history chart's layout against fixed readings: the watt scale and its label,
 * the system load's average and peak, the collecting state below two points, how values map to
 * plot coordinates, and the line and area paths. It also checks when power counts as measured and
 * the paint each series gets. Most tests build points with the history helper, hand them to
 * PowerHistoryChartLayout with a plot width, and read the derived values back. mapSeries, linePath
 * and areaPath are also called alone with hand-made inputs.
 */
#include "application/ui/PowerHistoryChartLayout.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace ventoral {
namespace {

using namespace PowerHistoryChart;

// Points with the given adapter input and system load, oldest first.
std::vector<PowerHistoryPoint> history(const std::vector<std::pair<double, double>>& readings) {
    std::vector<PowerHistoryPoint> points;
    for (const auto& [input, system] : readings) {
        // Every point gets a default id and timestamp and zeros for its last two fields, so only
        // the order and the two wattages differ between points.
        points.emplace_back(Uuid(), TimePoint{}, input, system, 0, 0);
    }
    return points;
}

TEST(PowerHistoryChart, ScaleRoundsThePeakUpWithOneStepOfHeadroom) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> readings;
        double scale;
        std::string text;
    };
    // The expected scales follow one rule: take the largest of 10 W and every input or system
    // reading, round it up to a multiple of 5, then add 5. For 23.2 W that is 25 + 5 = 30, exactly
    // 25 W still gives 30, and no points give 10 + 5 = 15.
    const Case cases[] = {
        {"no points", {}, 15, "15.0 W"},
        {"largest reading 23.2 W", {{0, 12}, {0, 23.2}, {5, 8}}, 30, "30.0 W"},
        {"readings below 10 W", {{3, 4}, {9.9, 2}}, 15, "15.0 W"},
        {"exactly 10 W", {{10, 0}}, 15, "15.0 W"},
        {"a multiple of 5 still gets headroom", {{0, 25}}, 30, "30.0 W"},
        {"adapter input counts too", {{41, 20}, {0, 0}}, 50, "50.0 W"},
    };
    for (const auto& c : cases) {
        const auto points = history(c.readings);
        EXPECT_DOUBLE_EQ(maxScaleWatts(points), c.scale) << c.name;
        EXPECT_EQ(PowerHistoryChartLayout(points, 300).scaleText(), c.text) << c.name;
    }
}

TEST(PowerHistoryChart, AverageAndPeakOfTheSystemLoad) {
    const PowerHistoryChartLayout empty({}, 300);
    EXPECT_EQ(empty.averageSystemWatts(), 0);
    EXPECT_EQ(empty.peakSystemWatts(), 0);
    EXPECT_EQ(empty.averageText(), "Avg 0.0 W");
    EXPECT_EQ(empty.peakText(), "Peak 0.0 W");

    // The adapter's larger readings are not the system's.
    const PowerHistoryChartLayout chart(history({{60, 10}, {60, 30}, {60, 20.5}}), 300);
    // Only the system readings count: (10 + 30 + 20.5) / 3 = 20.1666…, which the text rounds to
    // one decimal as 20.2.
    EXPECT_NEAR(chart.averageSystemWatts(), 20.1666666667, 1e-9);
    EXPECT_DOUBLE_EQ(chart.peakSystemWatts(), 30);
    EXPECT_EQ(chart.averageText(), "Avg 20.2 W");
    EXPECT_EQ(chart.peakText(), "Peak 30.0 W");
}

TEST(PowerHistoryChart, FewerThanTwoPointsCollectInsteadOfDrawing) {
    struct Case {
        std::size_t count;
        bool collecting;
    };
    // The counts straddle the two-point threshold: 0 and 1 give no series and an empty area, while
    // 2 and 60 draw every point.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{60, false}}) {
        const PowerHistoryChartLayout chart(
            history(std::vector<std::pair<double, double>>(c.count, {20, 10})), 300);
        EXPECT_EQ(chart.isCollecting(), c.collecting) << c.count;
        EXPECT_EQ(chart.systemPoints().size(), c.collecting ? 0 : c.count) << c.count;
        EXPECT_EQ(chart.adapterArea().isEmpty(), c.collecting) << c.count;
        EXPECT_EQ(chart.notice(true), c.collecting ? collectingText : "") << c.count;
        // notice(false) reports nothing measured even with 60 points, so that message takes the
        // place of the collecting one.
        EXPECT_EQ(chart.notice(false), notMeasuredText) << "nothing measured, whatever the points";
    }
    EXPECT_EQ(collectingText, "Collecting live power samples\u2026");
}

TEST(PowerHistoryChart, ValuesMapIntoThePlotWithSevenPointMargins) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With a scale of 30 and the default 136-point plot, y runs from 129 for 0 W up to 7 for 30 W,
    // so 15 W lands at 129 − 122 / 2 = 68. 45 W clamps to the top, while −5 W and NaN clamp to the
    // bottom. Six points over a width of 500 sit 100 apart.
    const auto mapped = mapSeries({0, 15, 30, 45, -5, nan}, 30, 500);
    const QPointF expected[] = {{0, 129}, {100, 68}, {200, 7}, {300, 7}, {400, 129}, {500, 129}};
    ASSERT_EQ(mapped.size(), std::size(expected));
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        EXPECT_NEAR(mapped[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(mapped[i].y(), expected[i].y(), 1e-9) << i;
    }
    // Another plot height keeps the margins.
    const auto short_ = mapSeries({0, 10}, 10, 100, 50);
    EXPECT_NEAR(short_[0].y(), 43, 1e-9);
    EXPECT_NEAR(short_[1].y(), 7, 1e-9);
    EXPECT_TRUE(mapSeries({5}, 10, 100).empty());
}

TEST(PowerHistoryChart, EachSeriesReadsItsOwnReading) {
    // Scale: max(10, 30, 20) = 30 -> 35.
    const PowerHistoryChartLayout chart(history({{0, 5}, {30, 20}}), 280);
    const auto adapter = chart.adapterPoints();
    const auto system = chart.systemPoints();
    ASSERT_EQ(adapter.size(), 2u);
    ASSERT_EQ(system.size(), 2u);
    // Above the strip of "60s ago" and "Now": 0 W sits 18 points up from the bottom.
    EXPECT_NEAR(adapter[0].y(), 118 - 7, 1e-9);
    EXPECT_NEAR(adapter[1].y(), 118 - 104.0 * 30 / 35 - 7, 1e-9);
    EXPECT_NEAR(system[0].y(), 118 - 104.0 * 5 / 35 - 7, 1e-9);
    EXPECT_LE(chart.systemArea().boundingRect().bottom(),
              PowerHistoryChart::plotHeight - PowerHistoryChart::labelBand);
    // isMeasured needs a reading: a default snapshot fails, an adapter input of 0 W counts only on
    // mains power, and a system load counts even on battery.
    PowerTelemetrySnapshot power;
    EXPECT_FALSE(PowerHistoryChart::isMeasured(power, true));
    power.adapterInputWatts = 0.0;
    EXPECT_TRUE(PowerHistoryChart::isMeasured(power, true)) << "0 W measured on the mains";
    EXPECT_FALSE(PowerHistoryChart::isMeasured(power, false))
        << "on battery the input is 0 W by definition: a laptop without a load sensor";
    power.systemWatts = 7.5;
    EXPECT_TRUE(PowerHistoryChart::isMeasured(power, false));
    EXPECT_NEAR(system[1].x(), 280, 1e-9);
}

TEST(PowerHistoryChart, AreaIsTheLineClosedAlongTheBottom) {
    const std::vector<QPointF> points{{0, 50}, {100, 20}, {200, 80}};
    const QPainterPath line = linePath(points);
    ASSERT_EQ(line.elementCount(), 3);
    EXPECT_TRUE(line.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(line.elementAt(2)), QPointF(200, 80));

    // The area adds two elements after the line: one down to the bottom at 136 under the last
    // point, then one back to the first point's x. A point under the line is inside the area, and
    // a point above it is not.
    const QPainterPath area = areaPath(points);
    ASSERT_GE(area.elementCount(), 5);
    EXPECT_EQ(QPointF(area.elementAt(3)), QPointF(200, 136));
    EXPECT_EQ(QPointF(area.elementAt(4)), QPointF(0, 136));
    EXPECT_TRUE(area.contains(QPointF(100, 100)));
    EXPECT_FALSE(area.contains(QPointF(100, 10)));
    EXPECT_TRUE(linePath({}).isEmpty());
    EXPECT_TRUE(areaPath({}).isEmpty());
}

TEST(PowerHistoryChart, PaintBySeriesAndScheme) {
    // The system series is drawn stronger than the adapter's, with higher opacities and a wider
    // line; only the plot background depends on the colour scheme.
    EXPECT_EQ(adapterStyle.areaTop(), (RoleColor{ColorRole::teal, 0.18}));
    EXPECT_EQ(adapterStyle.areaBottom(), (RoleColor{ColorRole::teal, 0.01}));
    EXPECT_EQ(adapterStyle.line(), (RoleColor{ColorRole::teal, 0.8}));
    EXPECT_EQ(adapterStyle.lineWidth, 1.8);
    EXPECT_EQ(systemStyle.areaTop(), (RoleColor{ColorRole::blue, 0.26}));
    EXPECT_EQ(systemStyle.areaBottom(), (RoleColor{ColorRole::blue, 0.02}));
    EXPECT_EQ(systemStyle.line(), (RoleColor{ColorRole::blue, 1}));
    EXPECT_EQ(systemStyle.lineWidth, 2.2);
    EXPECT_EQ(plotBackground(ColorScheme::dark), (RoleColor{ColorRole::primary, 0.06}));
    EXPECT_EQ(plotBackground(ColorScheme::light), (RoleColor{ColorRole::primary, 0.035}));
}

} // namespace
} // namespace ventoral

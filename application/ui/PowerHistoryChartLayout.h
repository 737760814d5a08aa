#pragma once

#include "application/ui/Palette.h"
#include "core/power/PowerTelemetrySnapshot.h"

#include <QPainterPath>
#include <QPointF>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// How one series of the chart is painted: the area fades from top to bottom under the line.
struct PowerHistorySeriesStyle {
    ColorRole color = ColorRole::primary;
    double areaTopOpacity = 0;
    double areaBottomOpacity = 0;
    double lineOpacity = 1;
    double lineWidth = 0;

    RoleColor areaTop() const { return {color, areaTopOpacity}; }
    RoleColor areaBottom() const { return {color, areaBottomOpacity}; }
    RoleColor line() const { return {color, lineOpacity}; }
    friend bool operator==(const PowerHistorySeriesStyle&,
                           const PowerHistorySeriesStyle&) = default;
};

namespace PowerHistoryChart {

inline constexpr std::string_view systemLegend = "System Load";
inline constexpr std::string_view adapterLegend = "Adapter Input";
inline constexpr std::string_view averagePrefix = "Avg ";
inline constexpr std::string_view peakPrefix = "Peak ";
inline constexpr std::string_view oldestLabel = "60s ago";
inline constexpr std::string_view newestLabel = "Now";
inline constexpr std::string_view collectingText = "Collecting live power samples\u2026";

inline constexpr double plotHeight = 136;
// The strip along the plot's bottom that holds "60s ago" and "Now": the lines stay above it.
inline constexpr double labelBand = 18;
inline constexpr std::string_view notMeasuredText = "System power is not measured on this machine";
inline constexpr double plotCornerRadius = 10;
// Keeps the lines' caps inside the plot at 0 and at full scale.
inline constexpr double plotMargin = 7;
inline constexpr double emptyScaleWatts = 15;
inline constexpr double smallestPeakWatts = 10;
inline constexpr double scaleStepWatts = 5;
inline constexpr std::array<double, 3> gridFractions{0.25, 0.5, 0.75};
inline constexpr RoleColor gridColor{ColorRole::primary, 0.07};
inline constexpr double legendDotSize = 7;
inline constexpr std::size_t minimumPoints = 2;

inline constexpr PowerHistorySeriesStyle adapterStyle{ColorRole::teal, 0.18, 0.01, 0.8, 1.8};
inline constexpr PowerHistorySeriesStyle systemStyle{ColorRole::blue, 0.26, 0.02, 1.0, 2.2};
inline constexpr ColorRole systemLegendColor = ColorRole::blue;
inline constexpr ColorRole adapterLegendColor = ColorRole::teal;

double maxScaleWatts(const std::vector<PowerHistoryPoint>& points);
double averageSystemWatts(const std::vector<PowerHistoryPoint>& points);
double peakSystemWatts(const std::vector<PowerHistoryPoint>& points);
// Too few points for a line: the plot shows `collectingText` instead.
bool isCollecting(const std::vector<PowerHistoryPoint>& points);
// Whether the machine measures what the chart draws: system load, or adapter input while on
// external power (off it, the input is 0 W by definition, not by measurement). Where neither,
// the plot says so instead of drawing flat zeros.
bool isMeasured(const PowerTelemetrySnapshot& power, bool isConnectedToPower);
RoleColor plotBackground(ColorScheme scheme);

// Oldest value at the left edge, newest at the right; 0 at the bottom margin, `scaleWatts` at
// the top margin.
std::vector<QPointF> mapSeries(const std::vector<double>& values, double scaleWatts, double width,
                               double height = plotHeight);
QPainterPath linePath(const std::vector<QPointF>& points);
// The line closed along the bottom edge.
QPainterPath areaPath(const std::vector<QPointF>& points, double height = plotHeight);

} // namespace PowerHistoryChart

// The chart for one history and one plot width.
class PowerHistoryChartLayout {
public:
    PowerHistoryChartLayout(std::vector<PowerHistoryPoint> points, double plotWidth);

    double scaleWatts() const { return scale_; }
    double averageSystemWatts() const;
    double peakSystemWatts() const;
    bool isCollecting() const;
    // What the plot says instead of lines: that nothing is measured, that samples are still
    // being collected, or nothing.
    std::string_view notice(bool measured) const;

    std::string scaleText() const;
    std::string averageText() const;
    std::string peakText() const;

    // Empty while collecting.
    std::vector<QPointF> adapterPoints() const;
    std::vector<QPointF> systemPoints() const;
    QPainterPath adapterLine() const;
    QPainterPath adapterArea() const;
    QPainterPath systemLine() const;
    QPainterPath systemArea() const;

private:
    std::vector<QPointF> series(double PowerHistoryPoint::*member) const;

    std::vector<PowerHistoryPoint> points_;
    double width_;
    double scale_;
};

} // namespace ventoral

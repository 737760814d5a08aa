/*
 * Derives the live power chart from a list of history samples and a plot width. The vertical scale
 * is computed once in the constructor from the peaks of both series. Each series is then mapped
 * into plot coordinates above the label strip and turned into a line path and a closed area path.
 * The same samples also feed the average and peak texts and the notice that replaces the lines.
 */
#include "application/ui/PowerHistoryChartLayout.h"

#include "core/power/PowerFormatters.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ventoral {
namespace PowerHistoryChart {

double maxScaleWatts(const std::vector<PowerHistoryPoint>& points) {
    if (points.empty()) {
        return emptyScaleWatts;
    }
    // Starting at the 10 W floor keeps a low or idle history from producing a tiny scale.
    double peak = smallestPeakWatts;
    for (const auto& p : points) {
        peak = std::max({peak, p.inputWatts, p.systemWatts});
    }
    // One step of headroom above the rounded-up peak.
    return std::ceil(peak / scaleStepWatts) * scaleStepWatts + scaleStepWatts;
}

double averageSystemWatts(const std::vector<PowerHistoryPoint>& points) {
    if (points.empty()) {
        return 0;
    }
    double sum = 0;
    for (const auto& p : points) {
        sum += p.systemWatts;
    }
    return sum / static_cast<double>(points.size());
}

double peakSystemWatts(const std::vector<PowerHistoryPoint>& points) {
    if (points.empty()) {
        return 0;
    }
    // Seeding from the first sample rather than 0 keeps the true peak, even if all values are
    // negative.
    double peak = points.front().systemWatts;
    for (const auto& p : points) {
        peak = std::max(peak, p.systemWatts);
    }
    return peak;
}

bool isCollecting(const std::vector<PowerHistoryPoint>& points) {
    return points.size() < minimumPoints;
}

bool isMeasured(const PowerTelemetrySnapshot& power, bool isConnectedToPower) {
    return power.systemWatts.has_value() ||
           (isConnectedToPower && power.adapterInputWatts.has_value());
}

RoleColor plotBackground(ColorScheme scheme) {
    // The dark scheme uses a slightly stronger wash of the same role.
    return {ColorRole::primary, scheme == ColorScheme::dark ? 0.06 : 0.035};
}

std::vector<QPointF> mapSeries(const std::vector<double>& values, double scaleWatts, double width,
                               double height) {
    std::vector<QPointF> mapped;
    // With fewer than 2 values, `last` below would be 0, so no points are produced.
    if (values.size() < minimumPoints) {
        return mapped;
    }
    mapped.reserve(values.size());
    const double last = static_cast<double>(values.size() - 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        double level = values[i] / scaleWatts;
        // NaN levels are drawn at 0, and the clamp pins values outside 0 to scale to the margins.
        if (std::isnan(level)) {
            level = 0;
        }
        level = std::clamp(level, 0.0, 1.0);
        // With a height of 118, a level of 0 maps to y = 111 and full scale to y = 7, so both stay
        // 7 points inside the edges.
        mapped.emplace_back(width * static_cast<double>(i) / last,
                            height - (height - 2 * plotMargin) * level - plotMargin);
    }
    return mapped;
}

QPainterPath linePath(const std::vector<QPointF>& points) {
    QPainterPath path;
    if (points.empty()) {
        return path;
    }
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    return path;
}

QPainterPath areaPath(const std::vector<QPointF>& points, double height) {
    QPainterPath path = linePath(points);
    if (points.empty()) {
        return path;
    }
    // The area drops from the last point to `height` and back along the bottom, so it is filled
    // down to the baseline.
    path.lineTo(points.back().x(), height);
    path.lineTo(points.front().x(), height);
    path.closeSubpath();
    return path;
}

} // namespace PowerHistoryChart

PowerHistoryChartLayout::PowerHistoryChartLayout(std::vector<PowerHistoryPoint> points,
                                                 double plotWidth)
    : points_(std::move(points)), width_(plotWidth),
      scale_(PowerHistoryChart::maxScaleWatts(points_)) {}

double PowerHistoryChartLayout::averageSystemWatts() const {
    return PowerHistoryChart::averageSystemWatts(points_);
}

double PowerHistoryChartLayout::peakSystemWatts() const {
    return PowerHistoryChart::peakSystemWatts(points_);
}

bool PowerHistoryChartLayout::isCollecting() const {
    return PowerHistoryChart::isCollecting(points_);
}

std::string_view PowerHistoryChartLayout::notice(bool measured) const {
    // A missing measurement takes precedence over the collecting notice.
    if (!measured) {
        return PowerHistoryChart::notMeasuredText;
    }
    return isCollecting() ? PowerHistoryChart::collectingText : std::string_view{};
}

std::string PowerHistoryChartLayout::scaleText() const {
    return PowerFormatters::watts(scale_);
}

std::string PowerHistoryChartLayout::averageText() const {
    return std::string(PowerHistoryChart::averagePrefix) +
           PowerFormatters::watts(averageSystemWatts());
}

std::string PowerHistoryChartLayout::peakText() const {
    return std::string(PowerHistoryChart::peakPrefix) + PowerFormatters::watts(peakSystemWatts());
}

std::vector<QPointF> PowerHistoryChartLayout::series(double PowerHistoryPoint::*member) const {
    if (isCollecting()) {
        return {};
    }
    std::vector<double> values;
    values.reserve(points_.size());
    for (const auto& p : points_) {
        // The member pointer selects which field, input or system watts, is read from each sample.
        values.push_back(p.*member);
    }
    return PowerHistoryChart::mapSeries(
        values, scale_, width_, PowerHistoryChart::plotHeight - PowerHistoryChart::labelBand);
}

std::vector<QPointF> PowerHistoryChartLayout::adapterPoints() const {
    return series(&PowerHistoryPoint::inputWatts);
}

std::vector<QPointF> PowerHistoryChartLayout::systemPoints() const {
    return series(&PowerHistoryPoint::systemWatts);
}

QPainterPath PowerHistoryChartLayout::adapterLine() const {
    return PowerHistoryChart::linePath(adapterPoints());
}

QPainterPath PowerHistoryChartLayout::adapterArea() const {
    return PowerHistoryChart::areaPath(adapterPoints(), PowerHistoryChart::plotHeight -
                                                            PowerHistoryChart::labelBand);
}

QPainterPath PowerHistoryChartLayout::systemLine() const {
    return PowerHistoryChart::linePath(systemPoints());
}

QPainterPath PowerHistoryChartLayout::systemArea() const {
    return PowerHistoryChart::areaPath(systemPoints(), PowerHistoryChart::plotHeight -
                                                           PowerHistoryChart::labelBand);
}

} // namespace ventoral

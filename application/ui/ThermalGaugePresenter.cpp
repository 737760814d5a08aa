/*
 * Turns one temperature into everything the gauge view draws: a level colour and a pair of
 * gradient colours chosen by the same three band limits, the arc's fraction of the range, and the
 * rounded centre text. `gauge()` combines these parts and scales the stroke width and font sizes
 * from the gauge's size. A missing temperature is coloured as `minTemp`, and it shows an empty arc
 * and a dash.
 */
#include "application/ui/ThermalGaugePresenter.h"

#include "core/common/Format.h"

#include <algorithm>
#include <cmath>

namespace ventoral::ThermalGaugePresenter {
namespace {

// Level bands, °C: cool below the first, warm, hot, critical from the last.
constexpr double coolBelow = 52;
constexpr double warmBelow = 68;
constexpr double hotBelow = 82;

} // namespace

// The comparisons are strict, so a value exactly on a limit belongs to the upper band: 68 °C
// counts as hot, not warm.
QColor thermalColor(double t) {
    if (t < coolBelow) {
        return Palette::rgb(0.14, 0.58, 0.94);
    }
    if (t < warmBelow) {
        return Palette::rgb(0.14, 0.72, 0.40);
    }
    if (t < hotBelow) {
        return Palette::rgb(0.94, 0.56, 0.06);
    }
    return Palette::rgb(0.92, 0.24, 0.24);
}

ThermalRingColors gradientColors(double t) {
    if (t < coolBelow) {
        return {Palette::rgb(0.14, 0.58, 0.94), Palette::rgb(0.12, 0.74, 0.60)};
    }
    if (t < warmBelow) {
        return {Palette::rgb(0.14, 0.74, 0.52), Palette::rgb(0.94, 0.66, 0.10)};
    }
    if (t < hotBelow) {
        return {Palette::rgb(0.94, 0.56, 0.06), Palette::rgb(0.94, 0.34, 0.14)};
    }
    return {Palette::rgb(0.94, 0.34, 0.14), Palette::rgb(0.90, 0.18, 0.20)};
}

// For example, 60 within 40…100 gives 20/60 ≈ 0.333. Equal or reversed limits, or a non-finite
// reading, give 0.
double fraction(double temperature, double minTemp, double maxTemp) {
    if (!std::isfinite(temperature) || !(maxTemp > minTemp)) {
        return 0;
    }
    const double f = (temperature - minTemp) / (maxTemp - minTemp);
    // An infinite limit gives NaN here; an empty arc is the honest answer.
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

std::string centerNumber(double temperature) {
    if (!std::isfinite(temperature)) {
        return std::string(missingNumber);
    }
    // Adding 0 turns a rounded -0 into 0, so -0.3 °C never reads "-0".
    return cformat("%.0f", roundHalfAway(temperature) + 0.0);
}

ThermalGauge gauge(double temperature, double minTemp, double maxTemp, double size,
                   ColorScheme scheme) {
    // NaN fails every band comparison and would fall into the critical colours, so a missing
    // reading is coloured as the bottom of the range instead.
    const double level = std::isfinite(temperature) ? temperature : minTemp;
    ThermalGauge g;
    g.levelColor = thermalColor(level);
    g.ringColors = gradientColors(level);
    g.fraction = fraction(temperature, minTemp, maxTemp);
    // With a fraction of 0.333 this gives 0.15 + 0.7·0.333 ≈ 0.383 of a circle. A full range
    // reaches 0.85, the track's end.
    g.valueEnd = ThermalGauge::trimStart + ThermalGauge::valueSweep * g.fraction;
    g.trackColor = {ColorRole::primary, scheme == ColorScheme::dark ? 0.12 : 0.09};
    g.strokeWidth = 0.085 * size;
    g.iconPointSize = 0.14 * size;
    g.numberPointSize = 0.25 * size;
    g.unitPointSize = 0.12 * size;
    g.number = centerNumber(temperature);
    return g;
}

} // namespace ventoral::ThermalGaugePresenter

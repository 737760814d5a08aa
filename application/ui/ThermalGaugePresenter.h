#pragma once

#include "application/ui/Palette.h"

#include <QColor>
#include <string>
#include <string_view>

namespace ventoral {

// The two ends of the value arc's angular gradient.
struct ThermalRingColors {
    QColor start;
    QColor end;
    friend bool operator==(const ThermalRingColors&, const ThermalRingColors&) = default;
};

// Everything `ThermalGaugeView` draws for one reading. Arc ends are fractions of a full circle;
// both arcs start at `trimStart`, and the dial is turned by `rotationDegrees` so the opening of
// the track faces down.
struct ThermalGauge {
    static constexpr double trimStart = 0.15;
    static constexpr double trackEnd = 0.85;
    static constexpr double valueSweep = 0.7;
    static constexpr double rotationDegrees = 90;
    static constexpr double gradientStartDegrees = 144;
    static constexpr double gradientEndDegrees = 396;
    static constexpr std::string_view unit = "\u00B0C";
    // Springs for the arc's end and for the centre number.
    static constexpr double arcSpringResponse = 0.35;
    static constexpr double numberSpringResponse = 0.5;
    static constexpr double springDampingFraction = 0.85;

    QColor levelColor; // the icon's colour
    ThermalRingColors ringColors;
    double fraction = 0;
    double valueEnd = trimStart; // trimStart when the arc is empty
    RoleColor trackColor;
    double strokeWidth = 0;
    double iconPointSize = 0;
    double numberPointSize = 0;
    double unitPointSize = 0;
    std::string number; // the whole degrees shown in the centre

    // An empty trim draws nothing, not even the round caps.
    bool hasValueArc() const { return valueEnd > trimStart; }

    friend bool operator==(const ThermalGauge&, const ThermalGauge&) = default;
};

namespace ThermalGaugePresenter {

// Shown in the centre when there is no temperature to round.
inline constexpr std::string_view missingNumber = "\u2014";

QColor thermalColor(double temperature);
ThermalRingColors gradientColors(double temperature);
double fraction(double temperature, double minTemp, double maxTemp);
std::string centerNumber(double temperature);
ThermalGauge gauge(double temperature, double minTemp, double maxTemp, double size,
                   ColorScheme scheme);

} // namespace ThermalGaugePresenter
} // namespace ventoral

#pragma once

#include "application/ui/Palette.h"

#include <QColor>
#include <string_view>

namespace ventoral {

// Symbols shared by the power views.
namespace PowerSymbols {
inline constexpr std::string_view plugFilled = "powerplug.fill";
inline constexpr std::string_view plug = "powerplug";
inline constexpr std::string_view battery = "battery.100percent";
inline constexpr std::string_view batteryCharging = "battery.100percent.bolt";
inline constexpr std::string_view display = "display";
inline constexpr std::string_view usb = "cable.connector";
inline constexpr std::string_view cpu = "cpu";
inline constexpr std::string_view laptop = "laptopcomputer";
} // namespace PowerSymbols

struct PowerCardRGB {
    double red = 0;
    double green = 0;
    double blue = 0;

    // sRGB at full opacity.
    QColor color() const;
    friend bool operator==(const PowerCardRGB&, const PowerCardRGB&) = default;
};

// The neutral card look of an external power source.
struct PowerCardSilver {
    enum class Role { connected, disconnected };

    PowerCardRGB fillRGB;
    double fillOpacity = 0;
    PowerCardRGB strokeRGB;
    double strokeOpacity = 0;

    QColor fill() const;
    QColor stroke() const;
    static PowerCardSilver values(Role role, ColorScheme scheme);
    friend bool operator==(const PowerCardSilver&, const PowerCardSilver&) = default;
};

// A power card's background and border: either its content's colour or the neutral silver.
struct PowerCardSurface {
    enum class Kind { tint, silver };

    static constexpr double cornerRadius = 12;
    static constexpr double borderWidth = 1;

    Kind kind = Kind::tint;
    double fillOpacity = 0;                                              // tint only
    double strokeOpacity = 0;                                            // tint only
    PowerCardSilver::Role silverRole = PowerCardSilver::Role::connected; // silver only

    static PowerCardSurface tint(double fillOpacity, double strokeOpacity);
    static PowerCardSurface silver(PowerCardSilver::Role role);

    QColor fill(const QColor& tint, ColorScheme scheme) const;
    QColor fill(ColorRole tint, ColorScheme scheme) const;
    QColor stroke(const QColor& tint, ColorScheme scheme) const;
    QColor stroke(ColorRole tint, ColorScheme scheme) const;

    friend bool operator==(const PowerCardSurface&, const PowerCardSurface&) = default;
};

} // namespace ventoral

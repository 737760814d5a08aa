/*
 * Derives summary temperatures from a snapshot's sensors, counting only plausible readings. The
 * CPU figure is the mean of the CPU sensors; without any, it is the hottest sensor of any kind,
 * and without that, 45 °C. GPU and Neural Engine take their hottest sensor, or else a fixed
 * fraction of the CPU figure. The battery takes its supply's value before any battery sensor.
 */
#include "core/telemetry/TelemetrySnapshot.h"

#include <cmath>
#include <optional>

namespace ventoral {
namespace {

constexpr double fallbackCPUTemperature = 45.0;

// A null category means every sensor. Implausible readings are skipped, so a list holding only a
// 200 °C reading gives nothing.
std::optional<double> hottest(const std::vector<ThermalSensor>& sensors,
                              std::optional<SensorCategory> category) {
    std::optional<double> best;
    for (const auto& sensor : sensors) {
        if (category && sensor.category != *category) {
            continue;
        }
        if (isPlausibleTemperature(sensor.temperature) && (!best || sensor.temperature > *best)) {
            best = sensor.temperature;
        }
    }
    return best;
}

} // namespace

bool isPlausibleTemperature(double celsius) {
    return std::isfinite(celsius) && celsius > 10.0 && celsius < 125.0;
}

double TelemetrySnapshot::cpuTemperature() const {
    if (auto value = measuredTemperature(sensors, SensorCategory::cpu)) {
        return *value;
    }
    return hottest(sensors, std::nullopt).value_or(fallbackCPUTemperature);
}

double TelemetrySnapshot::gpuTemperature() const {
    // A CPU figure of 60 gives 57 without a GPU sensor.
    return measuredTemperature(sensors, SensorCategory::gpu).value_or(cpuTemperature() * 0.95);
}

double TelemetrySnapshot::aneTemperature() const {
    // A CPU figure of 60 gives 54 without a Neural Engine sensor.
    return measuredTemperature(sensors, SensorCategory::ane).value_or(cpuTemperature() * 0.9);
}

std::optional<double> measuredTemperature(const std::vector<ThermalSensor>& sensors,
                                          SensorCategory category) {
    if (category != SensorCategory::cpu) {
        return hottest(sensors, category);
    }
    double sum = 0;
    int count = 0;
    for (const auto& sensor : sensors) {
        if (sensor.category == SensorCategory::cpu && isPlausibleTemperature(sensor.temperature)) {
            sum += sensor.temperature;
            ++count;
        }
    }
    // CPU readings of 50, 70 and 200 average to 60: the implausible one is left out of both the
    // sum and the count.
    return count > 0 ? std::optional(sum / count) : std::nullopt;
}

bool hasMeasuredTemperature(const std::vector<ThermalSensor>& sensors, SensorCategory category) {
    return measuredTemperature(sensors, category).has_value();
}

std::optional<double> measuredBatteryTemperature(std::optional<double> supplyCelsius,
                                                 const std::vector<ThermalSensor>& sensors) {
    // A supply reading of 0 or below falls through to the sensors, of which the first battery
    // sensor in list order is taken.
    if (supplyCelsius && std::isfinite(*supplyCelsius) && *supplyCelsius > 0) {
        return supplyCelsius;
    }
    for (const ThermalSensor& sensor : sensors) {
        // A cold battery is a real reading: any finite one counts.
        if (sensor.category == SensorCategory::battery && std::isfinite(sensor.temperature)) {
            return sensor.temperature;
        }
    }
    return std::nullopt;
}

} // namespace ventoral

#pragma once

#include "core/common/Clock.h"
#include "core/telemetry/FanInfo.h"
#include "core/telemetry/ThermalSensor.h"

#include <optional>
#include <vector>

namespace ventoral {

struct TelemetrySnapshot {
    std::vector<FanInfo> fans;
    std::vector<ThermalSensor> sensors;
    TimePoint timestamp{};

    // Summary temperatures in °C over the plausible readings (finite, above 10, below 125).
    // CPU is a mean of CPU channels; GPU and Neural Engine are maxima.
    double cpuTemperature() const;
    double gpuTemperature() const;
    double aneTemperature() const;

    friend bool operator==(const TelemetrySnapshot&, const TelemetrySnapshot&) = default;
};

bool isPlausibleTemperature(double celsius);
// A category's own reading: the mean of the CPU's channels, the hottest of any other's; nothing
// where no sensor of the category gave a plausible one, and the summary stands in for it (the
// GPU's and Neural Engine's follow the CPU's without their own sensors).
std::optional<double> measuredTemperature(const std::vector<ThermalSensor>& sensors,
                                          SensorCategory category);
bool hasMeasuredTemperature(const std::vector<ThermalSensor>& sensors, SensorCategory category);
// The battery's own temperature: its power supply's, else a battery sensor's; nothing when
// neither gave one.
std::optional<double> measuredBatteryTemperature(std::optional<double> supplyCelsius,
                                                 const std::vector<ThermalSensor>& sensors);

} // namespace ventoral

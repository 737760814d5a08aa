#pragma once

#include "core/common/Json.h"
#include "core/health/HealthAlert.h"
#include "core/telemetry/ThermalSensor.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ventoral {

// A user's alert on one temperature channel: raised at `above`, cleared below `clearBelow`.
struct TemperatureThreshold {
    std::string sensor; // the channel's id
    double above = 0;
    double clearBelow = 0;
    friend bool operator==(const TemperatureThreshold&, const TemperatureThreshold&) = default;
};

namespace TemperatureThresholdLimits {
inline constexpr double lowest = 0;    // °C
inline constexpr double highest = 150; // °C
} // namespace TemperatureThresholdLimits

// Why a threshold cannot be kept; none when it can.
std::optional<std::string> thresholdProblem(const TemperatureThreshold& threshold);

Json toJson(const std::vector<TemperatureThreshold>& thresholds);
// Throws DecodingError, naming the entry, for a list that is not one or a threshold that
// cannot be kept.
std::vector<TemperatureThreshold> temperatureThresholdsFromJson(const Json& json);
// `thresholds` with the one for `threshold.sensor` replaced or added.
std::vector<TemperatureThreshold> withThreshold(std::vector<TemperatureThreshold> thresholds,
                                                const TemperatureThreshold& threshold);
std::vector<TemperatureThreshold> withoutThreshold(std::vector<TemperatureThreshold> thresholds,
                                                   const std::string& sensor);

// Raises a channel's alert at its threshold and keeps it, in the words it was raised with, until
// the channel is below its clear temperature; a channel that gives no reading meanwhile keeps
// what it had.
class TemperatureAlertWatch {
public:
    std::vector<HealthAlert> observe(const std::vector<TemperatureThreshold>& thresholds,
                                     const std::vector<ThermalSensor>& sensors);

private:
    std::map<std::string, HealthAlert> raised_; // by channel id
};

} // namespace ventoral

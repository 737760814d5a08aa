/*
 * Checks, encodes and decodes the user's temperature thresholds, and turns each pass's sensor
 * readings into temperature alerts that hold until the channel cools. Decoding checks each entry
 * with thresholdProblem and adds it through withThreshold, so a later entry for the same channel
 * replaces an earlier one. TemperatureAlertWatch::observe runs once per pass with the thresholds
 * and readings. It rebuilds its map of raised alerts from scratch each time, so removing a
 * threshold also drops its alert.
 */
#include "core/health/TemperatureAlerts.h"

#include "core/common/Format.h"
#include "core/telemetry/TelemetrySnapshot.h"

#include <algorithm>
#include <cmath>

namespace ventoral {

std::optional<std::string> thresholdProblem(const TemperatureThreshold& threshold) {
    using namespace TemperatureThresholdLimits;
    // The checks run in order, and only the first failure is reported.
    if (threshold.sensor.empty()) {
        return "A temperature alert needs a channel";
    }
    // isfinite is needed because every comparison with NaN is false, so a NaN would pass the range
    // checks alone.
    if (!std::isfinite(threshold.above) || threshold.above < lowest || threshold.above > highest) {
        return cformat("The alert temperature must be between %g\u00B0C and %g\u00B0C", lowest,
                       highest);
    }
    // The clear temperature must be strictly below the alert temperature, so above 70 with
    // clearBelow 70 is refused. Because it must lie below above, which is at most 150, it needs no
    // upper check.
    if (!std::isfinite(threshold.clearBelow) || threshold.clearBelow >= threshold.above ||
        threshold.clearBelow < lowest) {
        return "The alert must clear below the temperature that raises it";
    }
    return std::nullopt;
}

Json toJson(const std::vector<TemperatureThreshold>& thresholds) {
    Json list = Json::array();
    for (const TemperatureThreshold& t : thresholds) {
        list.push_back(
            {{"sensor", t.sensor},
             {"above", json::encodeDouble(t.above, "TemperatureThreshold.above")},
             {"clearBelow", json::encodeDouble(t.clearBelow, "TemperatureThreshold.clearBelow")}});
    }
    return list;
}

std::vector<TemperatureThreshold> temperatureThresholdsFromJson(const Json& json) {
    if (!json.is_array()) {
        throw DecodingError("temperature alerts: expected a list");
    }
    std::vector<TemperatureThreshold> thresholds;
    for (const Json& entry : json) {
        // The number is the count of thresholds kept so far plus one, and a repeated channel does
        // not add to that count.
        const std::string context = "temperature alert " + std::to_string(thresholds.size() + 1);
        json::requireObject(entry, context);
        TemperatureThreshold t;
        t.sensor = json::decodeString(json::requireMember(entry, "sensor", context), context);
        t.above = json::decodeDouble(json::requireMember(entry, "above", context), context);
        t.clearBelow =
            json::decodeDouble(json::requireMember(entry, "clearBelow", context), context);
        // A value that decodes but cannot be kept stops the whole list, with the entry's context
        // placed before the problem.
        if (auto problem = thresholdProblem(t)) {
            throw DecodingError(context + ": " + *problem);
        }
        thresholds = withThreshold(std::move(thresholds), t);
    }
    return thresholds;
}

std::vector<TemperatureThreshold> withThreshold(std::vector<TemperatureThreshold> thresholds,
                                                const TemperatureThreshold& threshold) {
    // The old threshold is removed and the new one appended, so a replaced threshold moves to the
    // end of the list instead of keeping its place.
    thresholds = withoutThreshold(std::move(thresholds), threshold.sensor);
    thresholds.push_back(threshold);
    return thresholds;
}

std::vector<TemperatureThreshold> withoutThreshold(std::vector<TemperatureThreshold> thresholds,
                                                   const std::string& sensor) {
    // Removes every threshold for the channel; a channel with none leaves the list unchanged.
    std::erase_if(thresholds, [&](const TemperatureThreshold& t) { return t.sensor == sensor; });
    return thresholds;
}

std::vector<HealthAlert>
TemperatureAlertWatch::observe(const std::vector<TemperatureThreshold>& thresholds,
                               const std::vector<ThermalSensor>& sensors) {
    std::vector<HealthAlert> alerts;
    std::map<std::string, HealthAlert> raised;
    for (const TemperatureThreshold& threshold : thresholds) {
        // A channel counts as read only when its id matches and isPlausibleTemperature accepts its
        // value, so an implausible reading is treated like a missing one.
        auto sensor = std::find_if(sensors.begin(), sensors.end(), [&](const ThermalSensor& s) {
            return s.id == threshold.sensor && isPlausibleTemperature(s.temperature);
        });
        auto before = raised_.find(threshold.sensor);
        std::optional<HealthAlert> alert;
        // Without a usable reading, an alert already raised is kept as it was, and no new alert is
        // raised.
        if (sensor == sensors.end()) {
            if (before != raised_.end()) {
                alert = before->second;
            }
        } else if (before != raised_.end() && sensor->temperature >= threshold.clearBelow) {
            alert = before->second; // said once, at the reading that raised it
        } else if (sensor->temperature >= threshold.above) {
            // A channel with no name is called by its id. The alert's id is the channel id, so two
            // channels with the same name keep separate keys.
            const std::string name = sensor->name.empty() ? sensor->id : sensor->name;
            alert = HealthAlert{AlertKind::temperature, name,
                                AlertText::temperatureAbove(name, sensor->temperature,
                                                            threshold.above, threshold.clearBelow),
                                threshold.sensor};
        }
        if (alert) {
            raised.emplace(threshold.sensor, *alert);
            alerts.push_back(*alert);
        }
    }
    // Rebuilt on every pass, so a channel whose threshold is gone or whose alert cleared starts
    // fresh on the next pass.
    raised_ = std::move(raised);
    return alerts;
}

} // namespace ventoral

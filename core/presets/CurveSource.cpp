/*
 * Maps `SensorMix` to and from its stored string, reduces a curve's channels to a single
 * temperature from the current sensor list, and reads and writes `CurveChannel` as JSON.
 * `readSource` reports the channels it could not use so that callers can still name them.
 */
#include "core/presets/CurveSource.h"

#include <algorithm>

namespace ventoral {

std::string_view rawValue(SensorMix mix) {
    return mix == SensorMix::average ? "average" : "hottest";
}

std::optional<SensorMix> sensorMixFromRaw(std::string_view raw) {
    for (SensorMix mix : allSensorMixes) {
        if (rawValue(mix) == raw) {
            return mix;
        }
    }
    return std::nullopt;
}

// Each channel is found by id with a linear search. Channels with no sensor or an implausible
// reading go to `missing`, in channel order. For example, readings of 60 and 70 give 65 for
// `average` and 70 for `hottest`. With no usable channel, the temperature stays empty.
SourceReading readSource(const CurveSource& source, const std::vector<ThermalSensor>& sensors) {
    SourceReading reading;
    double hottest = 0;
    double sum = 0;
    int count = 0;
    for (const CurveChannel& channel : source.channels) {
        auto sensor = std::find_if(sensors.begin(), sensors.end(),
                                   [&](const ThermalSensor& s) { return s.id == channel.id; });
        if (sensor == sensors.end() || !isPlausibleTemperature(sensor->temperature)) {
            reading.missing.push_back(channel);
            continue;
        }
        // Seeded from the first usable reading, so the starting 0 can never win over readings
        // below zero.
        hottest = count == 0 ? sensor->temperature : std::max(hottest, sensor->temperature);
        sum += sensor->temperature;
        ++count;
    }
    if (count > 0) {
        reading.temperature = source.mix == SensorMix::average ? sum / count : hottest;
    }
    return reading;
}

Json toJson(const CurveChannel& channel) {
    Json json = Json::object();
    json["id"] = channel.id;
    json["name"] = channel.name;
    return json;
}

// "id" is required and must not be empty. "name" is optional and stays empty when absent.
CurveChannel curveChannelFromJson(const Json& json) {
    constexpr std::string_view ctx = "CurveChannel";
    json::requireObject(json, ctx);
    CurveChannel channel{
        json::decodeString(json::requireMember(json, "id", ctx), "CurveChannel.id"), ""};
    if (channel.id.empty()) {
        throw DecodingError("CurveChannel.id: empty");
    }
    if (auto name = json.find("name"); name != json.end()) {
        channel.name = json::decodeString(*name, "CurveChannel.name");
    }
    return channel;
}

} // namespace ventoral

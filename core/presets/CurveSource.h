#pragma once

#include "core/common/Json.h"
#include "core/telemetry/TelemetrySnapshot.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// How the channels of a curve's mix become one temperature.
enum class SensorMix { hottest, average };

inline constexpr std::array<SensorMix, 2> allSensorMixes{SensorMix::hottest, SensorMix::average};

// "hottest", "average": the stored form.
std::string_view rawValue(SensorMix mix);
std::optional<SensorMix> sensorMixFromRaw(std::string_view raw);

// One temperature channel a curve follows: its stable identity, and the name it had when chosen,
// so that a channel that is gone can still be named.
struct CurveChannel {
    std::string id;
    std::string name;
    friend bool operator==(const CurveChannel&, const CurveChannel&) = default;
};

// The channels a curve follows; none: the curve follows its summary binding.
struct CurveSource {
    std::vector<CurveChannel> channels;
    SensorMix mix = SensorMix::hottest;

    bool followsChannels() const { return !channels.empty(); }
    friend bool operator==(const CurveSource&, const CurveSource&) = default;
};

// What a curve's channels read now: their mix over the channels that gave a plausible reading,
// and those that did not. No temperature when none did.
struct SourceReading {
    std::optional<double> temperature;
    std::vector<CurveChannel> missing;
    friend bool operator==(const SourceReading&, const SourceReading&) = default;
};

SourceReading readSource(const CurveSource& source, const std::vector<ThermalSensor>& sensors);

Json toJson(const CurveChannel& channel);
CurveChannel curveChannelFromJson(const Json& json);

} // namespace ventoral

/*
 * Checks how a curve preset follows chosen temperature channels and how its newer members are
 * stored. readSource combines the readings of a CurveSource's channels and lists the channels it
 * could not use. The JSON tests confirm that a curve without the newer members encodes in the
 * older shape, that the members round-trip, and that malformed ones fail decoding. evaluateTarget
 * is then driven end to end with a channel source. Last, the fan assignment map is checked for its
 * stored form and for the inputs it refuses.
 */
#include "core/presets/FanAssignment.h"
#include "core/presets/FanPresetManager.h"

#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

// A channel is identified by its device path id; the second string is the name shown to the user.
const CurveChannel tctl{"/devices/pci0000:00/0000:00:18.3:k10temp:temp1", "k10temp Tctl"};
const CurveChannel edge{"/devices/pci0000:00/0000:03:00.0:amdgpu:temp1", "amdgpu edge"};
const CurveChannel drive{"/devices/pci0000:00/0000:01:00.0:nvme:temp1", "nvme Composite"};

// Builds a sensor list from channel and temperature pairs, with every sensor tagged as the system
// category.
std::vector<ThermalSensor> readings(std::initializer_list<std::pair<CurveChannel, double>> list) {
    std::vector<ThermalSensor> sensors;
    for (const auto& [channel, celsius] : list) {
        sensors.push_back({channel.id, channel.name, celsius, SensorCategory::system});
    }
    return sensors;
}

TEST(CurveSource, AMixReadsWhatIsThereAndNamesWhatIsNot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        CurveSource source;
        std::vector<ThermalSensor> sensors;
        SourceReading expected;
    };
    // Each case gives the channels and mix, the sensors present, and the expected reading, which
    // is the combined temperature plus the missing channels in source order. The average case is
    // (60 + 72 + 45) / 3 = 59. A NaN reading counts as missing and is left out of the combination,
    // and when no channel is present the temperature is empty.
    const std::vector<Case> cases{
        {"one channel", {{tctl}, SensorMix::hottest}, readings({{tctl, 61}}), {61.0, {}}},
        {"the hottest of three",
         {{tctl, edge, drive}, SensorMix::hottest},
         readings({{tctl, 61}, {edge, 72}, {drive, 44}}),
         {72.0, {}}},
        {"the average of three",
         {{tctl, edge, drive}, SensorMix::average},
         readings({{tctl, 60}, {edge, 72}, {drive, 45}}),
         {59.0, {}}},
        {"a missing channel leaves the rest",
         {{tctl, edge, drive}, SensorMix::hottest},
         readings({{tctl, 61}, {drive, 44}}),
         {61.0, {edge}}},
        {"an implausible reading counts as missing",
         {{tctl, edge}, SensorMix::average},
         readings({{tctl, 60}, {edge, nan}}),
         {60.0, {edge}}},
        {"none left: no temperature",
         {{tctl, edge}, SensorMix::hottest},
         readings({{drive, 40}}),
         {std::nullopt, {tctl, edge}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readSource(c.source, c.sensors), c.expected) << c.name;
    }
}

// Fixed ids make the encoded text comparable byte for byte. The curve has one point at 40 degrees
// and 20 percent and leaves the newer members at their defaults.
CustomCurvePreset plainCurve() {
    return CustomCurvePreset(*Uuid::parse("7C1D3F0E-2B7A-4F55-9E0A-3D2C1B0A9F8E"), "Case",
                             TargetSensorBinding::cpuAverage,
                             {{*Uuid::parse("0D6B2F1A-4E3C-4B5A-8C7D-6E5F4A3B2C1D"), 40, 20}},
                             true);
}

TEST(CurveSource, ACurveWithoutTheNewMembersIsStoredAsBefore) {
    const Json json = toJson(plainCurve());
    // The exact text shows that default members add no keys, so a reader that knows only these
    // five keys sees nothing new.
    EXPECT_EQ(json.dump(), R"j({"id":"7C1D3F0E-2B7A-4F55-9E0A-3D2C1B0A9F8E","name":"Case",)j"
                           R"j("sensorBinding":"CPU Average","controlPoints":[{"id":)j"
                           R"j("0D6B2F1A-4E3C-4B5A-8C7D-6E5F4A3B2C1D","temperature":40,)j"
                           R"j("rpmPercentage":20}],"isLinked":true})j");
    EXPECT_EQ(customCurvePresetFromJson(json), plainCurve());
}

TEST(CurveSource, TheNewMembersRoundTripAndAreLeftForOlderReaders) {
    CustomCurvePreset curve = plainCurve();
    curve.source = {{tctl, edge}, SensorMix::average};
    curve.hysteresis = 3;
    curve.rampUp = 10;
    curve.rampDown = 5;
    const Json json = toJson(curve);
    // Equality after decoding covers the channels, mix, hysteresis and both ramp rates; the checks
    // below show their stored key names.
    EXPECT_EQ(customCurvePresetFromJson(json), curve);
    // What an older reader needs is all still there.
    for (const char* key : {"id", "name", "sensorBinding", "controlPoints", "isLinked"}) {
        EXPECT_TRUE(json.contains(key)) << key;
    }
    EXPECT_EQ(json["sensorMix"], "average");
    EXPECT_EQ(json["sensorChannels"][1]["id"], edge.id);
    EXPECT_EQ(json["rampDownPercentPerSecond"], 5.0);
}

TEST(CurveSource, AMalformedNewMemberFailsTheDecode) {
    // Each case replaces one key in an otherwise valid document. Channels must be an array of
    // objects with a non-empty id, and the mix must be a known name given as a string. Hysteresis
    // must be a number, and -1, 21 and the string "3" are all refused. A rampUp of 101 and a
    // rampDown of -0.5 are refused as well.
    const std::vector<std::pair<const char*, Json>> cases{
        {"sensorChannels", "k10temp"},
        {"sensorChannels", Json::array({Json::object({{"name", "no id"}})})},
        {"sensorChannels", Json::array({Json::object({{"id", ""}})})},
        {"sensorMix", "median"},
        {"sensorMix", 1},
        {"hysteresis", -1},
        {"hysteresis", 21},
        {"hysteresis", "3"},
        {"rampUpPercentPerSecond", 101},
        {"rampDownPercentPerSecond", -0.5},
    };
    for (const auto& [key, value] : cases) {
        Json json = toJson(plainCurve());
        json[key] = value;
        EXPECT_THROW(customCurvePresetFromJson(json), DecodingError) << key << " " << value;
    }
    // An unknown key, by contrast, is ignored and the rest decodes as usual.
    Json unknown = toJson(plainCurve());
    unknown["fromALaterVersion"] = Json::object();
    EXPECT_EQ(customCurvePresetFromJson(unknown), plainCurve());
}

TEST(CurveSource, ACurveOnChannelsFollowsThemAndRunsFullWhenAllAreGone) {
    // The curve runs from 0 percent at 40 degrees to 100 percent at 80, on a fan spanning 1000 to
    // 3000 RPM.
    CustomCurvePreset curve(Uuid::random(), "Case", TargetSensorBinding::cpuAverage,
                            {{Uuid::random(), 40, 0}, {Uuid::random(), 80, 100}}, true);
    curve.source = {{tctl, drive}, SensorMix::hottest};
    FanInfo fan;
    fan.minRPM = 1000;
    fan.maxRPM = 3000;
    const auto select = ActivePresetSelection::custom(curve.id);
    auto evaluate = [&](std::vector<ThermalSensor> sensors) {
        TelemetrySnapshot snapshot{{fan}, std::move(sensors), {}};
        // The CPU summary, which the binding names, must not be what is followed.
        snapshot.sensors.push_back({"cpu", "CPU", 90, SensorCategory::cpu});
        return evaluateTarget(fan, snapshot, std::nullopt, select, {curve}, {});
    };
    // The hottest of 50 and 60 is 60, which is halfway along the curve: 1000 + 0.5 × 2000 = 2000.
    // With only the 50-degree channel left the point is a quarter along, giving 1500. With no
    // channel left the fan runs at its maximum, 3000.
    EXPECT_EQ(evaluate(readings({{tctl, 50}, {drive, 60}})),
              (TargetEvaluation{2000, FanMode::manual}));
    EXPECT_EQ(evaluate(readings({{tctl, 50}})), (TargetEvaluation{1500, FanMode::manual}));
    EXPECT_EQ(evaluate({}), (TargetEvaluation{3000, FanMode::manual}));
}

TEST(FanAssignments, StoredFormRoundTripsAndRefusesWhatItCannotUse) {
    // Keys are fan identifiers, either device paths or plain numbers; a manual assignment stores
    // only its speed.
    const FanAssignments assignments{
        {"/devices/platform/nct6775.2592:nct6798:fan2",
         {ActivePresetSelection::builtin(BuiltinPresetType::max), 0}},
        {"/devices/pci0000:00/0000:03:00.0:amdgpu:fan1",
         {ActivePresetSelection::builtin(BuiltinPresetType::automatic), 0}},
        {"3", FanAssignment::manual(1450)},
    };
    const Json json = toJson(assignments);
    EXPECT_EQ(json["3"].dump(), R"({"manualFixed":{"rpm":1450}})");
    EXPECT_EQ(fanAssignmentsFromJson(json), assignments);

    // Refused inputs are a top-level array, an empty fan key, an unknown built-in name, a manual
    // entry with no rpm or a negative one, and an assignment with no kind.
    for (const char* bad : {R"j([])j", R"j({"":{"builtin":{"_0":"Max (Full Blast)"}}})j",
                            R"j({"0":{"builtin":{"_0":"Loud"}}})j", R"j({"0":{"manualFixed":{}}})j",
                            R"j({"0":{"manualFixed":{"rpm":-5}}})j", R"j({"0":{}})j"}) {
        EXPECT_THROW(fanAssignmentsFromJson(json::parse(bad)), DecodingError) << bad;
    }
}

} // namespace
} // namespace ventoral

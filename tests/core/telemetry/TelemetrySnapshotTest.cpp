#include "core/telemetry/TelemetrySnapshot.h"

#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Sensor ids are numbered s0, s1 and so on, in the order given, so each generated sensor has a
// distinct id.
TelemetrySnapshot snapshot(std::vector<std::pair<SensorCategory, double>> readings) {
    TelemetrySnapshot s;
    int n = 0;
    for (auto [category, value] : readings) {
        s.sensors.push_back({"s" + std::to_string(n++), "sensor", value, category});
    }
    return s;
}

struct SummaryCase {
    const char* label;
    std::vector<std::pair<SensorCategory, double>> readings;
    double cpu, gpu, ane;
};

class SummaryTemperatures : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTemperatures, FollowThePlausibilityRules) {
    const auto& c = GetParam();
    auto s = snapshot(c.readings);
    EXPECT_DOUBLE_EQ(s.cpuTemperature(), c.cpu) << c.label;
    EXPECT_DOUBLE_EQ(s.gpuTemperature(), c.gpu) << c.label;
    EXPECT_DOUBLE_EQ(s.aneTemperature(), c.ane) << c.label;
}

using C = SensorCategory;

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTemperatures,
    testing::Values(
        SummaryCase{"no sensors", {}, 45.0, 42.75, 40.5},
        SummaryCase{"edges ignored", {{C::cpu, 10.0}, {C::cpu, 125.0}}, 45.0, 42.75, 40.5},
        SummaryCase{
            "just inside", {{C::cpu, 10.01}, {C::cpu, 124.99}}, 67.5, 67.5 * 0.95, 67.5 * 0.9},
        SummaryCase{"cpu mean, gpu max",
                    {{C::cpu, 50}, {C::cpu, 70}, {C::gpu, 50}, {C::gpu, 70}, {C::ane, 40}},
                    60,
                    70,
                    40},
        SummaryCase{"hottest of any category without cpu",
                    {{C::battery, 31.5}, {C::storage, 34.2}},
                    34.2,
                    34.2 * 0.95,
                    34.2 * 0.9},
        SummaryCase{
            "NaN never plausible", {{C::cpu, nan}, {C::gpu, nan}, {C::storage, 30}}, 30, 28.5, 27},
        SummaryCase{
            "NaN never wins a maximum", {{C::gpu, 55}, {C::gpu, nan}, {C::ane, nan}}, 55, 55, 49.5},
        SummaryCase{
            "implausible cpu falls back to others", {{C::cpu, -128}, {C::system, 40}}, 40, 38, 36}),
    [](const auto& param_info) {
        // Test names may hold only letters, digits and underscores, so every other character in
        // the label becomes an underscore.
        std::string name = param_info.param.label;
        for (auto& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// Whether a reading is a category's own or stands in for one is decided here for every view.
TEST(MeasuredTemperatures, OnlyACategorysOwnPlausibleReadings) {
    const auto none = std::optional<double>();
    struct Case {
        const char* label;
        std::vector<std::pair<SensorCategory, double>> readings;
        std::optional<double> cpu, gpu, ane;
    };
    // The CPU value is the mean of its own plausible readings (50 and 70 give 60). Categories such
    // as storage never count for these three.
    const std::vector<Case> cases{
        {"no sensors", {}, none, none, none},
        {"a CPU alone: the others stand in", {{C::cpu, 60}}, 60.0, none, none},
        {"implausible GPU readings",
         {{C::cpu, 60}, {C::gpu, 200}, {C::gpu, nan}},
         60.0,
         none,
         none},
        {"each its own",
         {{C::cpu, 50}, {C::cpu, 70}, {C::gpu, 55}, {C::ane, 41}},
         60.0,
         55.0,
         41.0},
        {"other categories measure none of these", {{C::storage, 38}}, none, none, none},
    };
    for (const Case& c : cases) {
        const auto s = snapshot(c.readings);
        EXPECT_EQ(measuredTemperature(s.sensors, C::cpu), c.cpu) << c.label;
        EXPECT_EQ(measuredTemperature(s.sensors, C::gpu), c.gpu) << c.label;
        EXPECT_EQ(measuredTemperature(s.sensors, C::ane), c.ane) << c.label;
        // hasMeasuredTemperature must agree with whether measuredTemperature returned a value.
        EXPECT_EQ(hasMeasuredTemperature(s.sensors, C::gpu), c.gpu.has_value()) << c.label;
        // A summary that is measured is the measurement.
        if (c.gpu) {
            EXPECT_DOUBLE_EQ(s.gpuTemperature(), *c.gpu) << c.label;
        }
    }
}

TEST(MeasuredTemperatures, TheBatterysFromItsSupplyElseASensor) {
    const auto sensors = snapshot({{C::battery, 31.5}}).sensors;
    const auto cold = snapshot({{C::battery, 4}}).sensors;
    const auto unread = snapshot({{C::battery, nan}}).sensors;
    struct Case {
        const char* label;
        std::optional<double> supply;
        std::vector<ThermalSensor> sensors;
        std::optional<double> expected;
    };
    // A supply value of zero or NaN is treated as absent, so the battery sensor is used instead.
    // Unlike the summaries, a 4 °C sensor still counts, but a NaN sensor does not.
    const std::vector<Case> cases{
        {"the supply's", 29.0, sensors, 29.0},
        {"no supply reading: the sensor's", std::nullopt, sensors, 31.5},
        {"a zero from the supply is no reading", 0.0, sensors, 31.5},
        {"a NaN from the supply is no reading", nan, {}, std::nullopt},
        {"a cold battery is still a reading", std::nullopt, cold, 4.0},
        {"an unread sensor is no reading", std::nullopt, unread, std::nullopt},
        {"nothing", std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(measuredBatteryTemperature(c.supply, c.sensors), c.expected) << c.label;
    }
}

} // namespace
} // namespace ventoral

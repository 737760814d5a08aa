/*
 * Tests the thermal watchdog's check, which takes an armed or tripped state and one reading of CPU
 * temperature, active selection, authorization and fans, and returns the next state and whether to
 * switch to Auto. It trips at 95 °C unless Auto runs, authorized Max runs, or every fan already
 * turns high. It rearms only below 88 °C, and fans with their own presets are judged by their own
 * selection.
 */
#include "core/control/ThermalWatchdog.h"

#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

// Places a fan at a fraction of its 1000–5000 range: 0.5 reads 3000 RPM, 0.85 reads 4400.
FanInfo fanAt(std::int64_t id, float fraction) {
    FanInfo f;
    f.id = id;
    f.minRPM = 1000;
    f.maxRPM = 5000;
    f.currentRPM = 1000 + fraction * 4000;
    return f;
}

const ActivePresetSelection automatic =
    ActivePresetSelection::builtin(BuiltinPresetType::automatic);
const ActivePresetSelection maxPreset = ActivePresetSelection::builtin(BuiltinPresetType::max);
const ActivePresetSelection silent = ActivePresetSelection::builtin(BuiltinPresetType::silent);
const ActivePresetSelection curve = ActivePresetSelection::custom(Uuid::random());

TEST(ThermalWatchdog, OneCheck) {
    const WatchdogState armed;
    const WatchdogState tripped{true, ThermalWatchdog::message(96)};
    const std::vector<FanInfo> halfway{fanAt(0, 0.5f), fanAt(1, 0.5f)};
    const std::vector<FanInfo> high{fanAt(0, 0.85f), fanAt(1, 1.0f)};
    struct Case {
        const char* name;
        WatchdogState current;
        WatchdogReading reading;
        WatchdogStep expected;
    };
    // Fans at 0.85 and 1.0 count as high, while 0.9 with 0.8 do not, so the bar lies above 0.8 of
    // the range; an empty fan list is not high. While tripped, a hot reading under a preset other
    // than Auto switches again, its message rounding 98.26 to 98.3.
    const std::vector<Case> cases{
        {"a curve at the trip point",
         armed,
         {95.0, curve, true, halfway},
         {{true, "Thermal Watchdog: CPU hit 95.0\u00B0C! Restoring Auto cooling."}, true}},
        {"just below it", armed, {94.9, curve, true, halfway}, {armed, false}},
        {"fans already high", armed, {97, curve, true, high}, {armed, false}},
        {"one fan not high",
         armed,
         {97, curve, true, {fanAt(0, 0.9f), fanAt(1, 0.8f)}},
         {{true, ThermalWatchdog::message(97)}, true}},
        {"no fans count as not high",
         armed,
         {97, silent, true, {}},
         {{true, ThermalWatchdog::message(97)}, true}},
        {"authorized Max holds", armed, {97, maxPreset, true, halfway}, {armed, false}},
        {"Max without authorization",
         armed,
         {97, maxPreset, false, halfway},
         {{true, ThermalWatchdog::message(97)}, true}},
        {"Auto never trips", armed, {99, automatic, true, halfway}, {armed, false}},

        {"another preset while tripped intervenes again",
         tripped,
         {98.26, silent, true, halfway},
         {{true, "Thermal Watchdog: CPU hit 98.3\u00B0C! Restoring Auto cooling."}, true}},
        {"tripped between the thresholds",
         tripped,
         {90, automatic, true, halfway},
         {tripped, false}},
        {"cooled", tripped, {87.9, automatic, true, halfway}, {armed, false}},
        {"cool and armed", armed, {40, curve, true, halfway}, {armed, false}},
        {"an unreadable CPU changes nothing",
         tripped,
         {std::numeric_limits<double>::quiet_NaN(), curve, true, halfway},
         {tripped, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThermalWatchdog::check(c.current, c.reading), c.expected) << c.name;
    }
}

// The third argument gives each fan's own selection: in these cases the watchdog trips when some
// fan runs neither Auto nor authorized Max, whatever the global selection.
TEST(ThermalWatchdog, FansWithPresetsOfTheirOwn) {
    const std::vector<FanInfo> halfway{fanAt(0, 0.5f), fanAt(1, 0.5f)};
    struct Case {
        const char* name;
        WatchdogReading reading;
        std::vector<ActivePresetSelection> fanSelections;
        bool trips;
    };
    const std::vector<Case> cases{
        {"Auto, but one fan on a curve of its own",
         {97, automatic, true, halfway},
         {automatic, curve},
         true},
        {"a curve, but every fan on Auto of its own",
         {99, curve, true, halfway},
         {automatic, automatic},
         false},
        {"authorized Max on one fan, the driver on the other",
         {97, curve, true, halfway},
         {maxPreset, automatic},
         false},
        {"the same without authorization",
         {97, curve, false, halfway},
         {maxPreset, automatic},
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThermalWatchdog::check({}, c.reading, c.fanSelections).switchToAutomatic, c.trips)
            << c.name;
    }
}

// fansAlreadyHigh counts a fan with its minimum above its maximum, or with an unread speed, as not
// high, while a reading past the top is clamped and counts as full.
TEST(ThermalWatchdog, FansWithUnusableBoundsAreNotHigh) {
    FanInfo inverted = fanAt(0, 1);
    inverted.minRPM = 6000;
    FanInfo unread = fanAt(1, 1);
    unread.currentRPM = std::numeric_limits<float>::quiet_NaN();
    FanInfo above = fanAt(2, 0);
    above.currentRPM = 9000; // clamped into the range: at its top
    for (const auto& fans : {std::vector{inverted}, std::vector{unread}}) {
        EXPECT_FALSE(ThermalWatchdog::fansAlreadyHigh(fans));
    }
    EXPECT_TRUE(ThermalWatchdog::fansAlreadyHigh({above}));
}

TEST(ThermalWatchdog, TripsAndRearmsOverAHeatWave) {
    struct Step {
        double celsius;
        bool tripped;
        bool switches;
    };
    // 88 °C itself keeps the watchdog tripped and only 87.9 rearms; once the selection has become
    // Auto, a later 96 °C trips nothing.
    const std::vector<Step> steps{{80, false, false}, {95.5, true, true}, {96, true, false},
                                  {90, true, false},  {88, true, false},  {87.9, false, false},
                                  {96, false, false}};
    WatchdogState state;
    ActivePresetSelection selection = curve;
    for (const Step& s : steps) {
        const WatchdogStep step =
            ThermalWatchdog::check(state, {s.celsius, selection, true, {fanAt(0, 0.2f)}});
        EXPECT_EQ(step.state.tripped, s.tripped) << s.celsius;
        EXPECT_EQ(step.switchToAutomatic, s.switches) << s.celsius;
        // A message is present exactly while tripped.
        EXPECT_EQ(step.state.message.has_value(), s.tripped) << s.celsius;
        state = step.state;
        if (step.switchToAutomatic) {
            selection = automatic; // as the engine does
        }
    }
}

} // namespace
} // namespace ventoral

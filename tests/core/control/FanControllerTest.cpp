/*
 * Tests the fan controller through table-driven cases. decide turns fans, a snapshot, the manual
 * speed map and a selection into one command per fan plus the slider map to keep. followReadings
 * rebuilds only the slider map, and submit passes one command through a write gate before the
 * write pipeline. Each case gets a fresh Rig, because the preset manager and the controller carry
 * state from call to call: fan assignments, curve ramp and hysteresis memory, and contested fans.
 * The static helpers alignLinked and sliderRPM are checked without a rig.
 */
#include "core/control/FanController.h"

#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

// Builds a fan whose target starts equal to its reading; the default 1200–6000 range is where most
// expected speeds below come from, such as Max giving 6000.
FanInfo fan(std::int64_t id, float current, float min = 1200, float max = 6000) {
    FanInfo f;
    f.id = id;
    f.name = "Fan " + std::to_string(id);
    f.currentRPM = current;
    f.targetRPM = current;
    f.minRPM = min;
    f.maxRPM = max;
    return f;
}

// Wraps the fans with one CPU-category sensor at the given temperature and a default-constructed
// timestamp, which tests needing elapsed time overwrite.
TelemetrySnapshot snapshotOf(std::vector<FanInfo> fans, double cpu) {
    return {std::move(fans), {{"cpu", "CPU", cpu, SensorCategory::cpu}}, {}};
}

// Members initialise in declaration order, so the preset manager exists before the controller that
// is handed it; a fresh Rig per case keeps assignments and curve state from carrying over.
struct Rig {
    FanPresetManager presets{std::make_shared<InMemoryDefaultsStore>()};
    FanController controller{presets};

    void select(const ActivePresetSelection& selection) { presets.setActiveSelection(selection); }
};

const auto automatic = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
const auto maxPreset = ActivePresetSelection::builtin(BuiltinPresetType::max);
const auto fixed = ActivePresetSelection::manualFixed();

// Fan 0 spans 1200–6000 at 2000 RPM, fan 1 spans 1000–4000 at 3000 RPM; each case checks one pass
// under one kind of selection.
TEST(FanController, OnePassPerSelection) {
    const std::vector<FanInfo> fans{fan(0, 2000), fan(1, 3000, 1000, 4000)};
    struct Case {
        const char* name;
        ActivePresetSelection selection;
        ManualRPMMap manual;
        std::vector<std::pair<float, FanMode>> commands;
        ManualRPMMap manualAfter;
    };
    // Auto commands each fan's minimum in automatic mode and replaces the stale 5000 slider with
    // the readings; Max commands each fan's own top; fixed clamps 9000 to fan 0's 6000 in the
    // command while the slider map keeps the 9000 the user set.
    const std::vector<Case> cases{
        {"Auto hands back and the sliders follow the fans",
         automatic,
         {{0, 5000}},
         {{1200, FanMode::automatic}, {1000, FanMode::automatic}},
         {{0, 2000}, {1, 3000}}},
        {"Max drives every fan to its top",
         maxPreset,
         {},
         {{6000, FanMode::manual}, {4000, FanMode::manual}},
         {{0, 6000}, {1, 4000}}},
        {"fixed speeds are clamped and the sliders keep them",
         fixed,
         {{0, 9000}, {1, 2500}},
         {{6000, FanMode::manual}, {2500, FanMode::manual}},
         {{0, 9000}, {1, 2500}}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.select(c.selection);
        const ControlPass pass =
            rig.controller.decide(fans, snapshotOf(fans, 60), c.manual, c.selection);
        ASSERT_EQ(pass.commands.size(), fans.size()) << c.name;
        for (std::size_t i = 0; i < fans.size(); ++i) {
            EXPECT_EQ(pass.commands[i].fan, fans[i]) << c.name;
            EXPECT_EQ(pass.commands[i].rpm, c.commands[i].first) << c.name << " fan " << i;
            EXPECT_EQ(pass.commands[i].mode, c.commands[i].second) << c.name << " fan " << i;
        }
        EXPECT_EQ(pass.manualRPM, c.manualAfter) << c.name;
    }
}

// Fan 1 reads 800, below its 1200 minimum, so wherever its slider follows the reading it shows
// 1200.
TEST(FanController, SlidersFollowTheReadings) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto snapshot = snapshotOf({fan(0, 2000), fan(1, 800)}, 60);
    struct Case {
        const char* name;
        ActivePresetSelection selection;
        ManualRPMMap manual;
        ManualRPMMap expected;
    };
    // Fixed clamps 7000 to 6000 and keeps 3000; a NaN fixed speed becomes the reading 2000, and
    // fan 1, absent from the map, gains its clamped reading; Max shows 6000 for both; fan 7, not
    // in the snapshot, keeps its entry.
    const std::vector<Case> cases{
        {"fixed speeds stay, within range", fixed, {{0, 7000}, {1, 3000}}, {{0, 6000}, {1, 3000}}},
        {"an unusable fixed speed becomes the fan's own",
         fixed,
         {{0, nan}},
         {{0, 2000}, {1, 1200}}},
        {"Auto follows the fans", automatic, {{0, 5000}}, {{0, 2000}, {1, 1200}}},
        {"a preset shows its target", maxPreset, {}, {{0, 6000}, {1, 6000}}},
        {"fans no longer listed keep their speed",
         automatic,
         {{7, 3000}},
         {{0, 2000}, {1, 1200}, {7, 3000}}},
    };
    for (const Case& c : cases) {
        Rig rig;
        EXPECT_EQ(rig.controller.followReadings(snapshot, c.manual, c.selection), c.expected)
            << c.name;
    }
}

// The gate's fields read, by the case names, as authorized, elevation known missing, the fan being
// measured, and the fans the system policy runs.
TEST(FanController, TheGateBeforeThePipeline) {
    const FanCommand manual{fan(0, 2000), 4000, FanMode::manual};
    const FanCommand handBack{fan(0, 2000), 1200, FanMode::automatic};
    FanInfo held = fan(0, 2000);
    held.mode = FanMode::manual;
    const FanCommand takenHandBack{held, 1200, FanMode::automatic};
    const TimePoint now{};
    struct Case {
        const char* name;
        FanCommand command;
        WriteGate gate;
        bool userInitiated;
        bool dispatched;
        bool needsAuthorization;
    };
    // Without authorization a write is still tried unless elevation is known missing; then only a
    // user-initiated manual command asks for authorization. A hand-back to automatic is withheld
    // for a manually held fan the system policy runs, while a manual write to such a fan goes
    // through.
    const std::vector<Case> cases{
        {"authorized", manual, {true, false, std::nullopt}, false, true, false},
        {"not yet authorized: tried", manual, {false, false, std::nullopt}, false, true, false},
        {"elevation known missing, asked by the user",
         manual,
         {false, true, std::nullopt},
         true,
         false,
         true},
        {"elevation known missing, from the loop",
         manual,
         {false, true, std::nullopt},
         false,
         false,
         false},
        {"elevation known missing, automatic",
         handBack,
         {false, true, std::nullopt},
         true,
         false,
         false},
        {"the fan is being measured", manual, {true, false, 0}, true, false, false},
        {"another fan is being measured", manual, {true, false, 3}, true, true, false},
        {"automatic for a fan the system policy runs: left to it",
         takenHandBack,
         {true, false, std::nullopt, {0}},
         true,
         false,
         false},
        {"automatic for a fan the system policy does not run",
         takenHandBack,
         {true, false, std::nullopt, {1}},
         true,
         true,
         false},
        {"manual for a fan the system policy runs: the user's",
         manual,
         {true, false, std::nullopt, {0}},
         true,
         true,
         false},
    };
    for (const Case& c : cases) {
        Rig rig;
        const WriteStep step = rig.controller.submit(c.command, c.gate, c.userInitiated, now, now);
        EXPECT_EQ(step.dispatch.has_value(), c.dispatched) << c.name;
        EXPECT_EQ(step.needsAuthorization, c.needsAuthorization) << c.name;
        EXPECT_FALSE(step.becameContested) << c.name;
        if (step.dispatch) {
            EXPECT_EQ(step.dispatch->rpm, c.command.rpm) << c.name;
            EXPECT_EQ(step.dispatch->mode, c.command.mode) << c.name;
        }
    }
}

// Writes 4000 to fan 0 every 4 seconds, records each dispatch as a success, lets the reading
// settle at 4000 and then moves it to 2500, until the pipeline lists the fan as contested; six
// rounds at most.
TEST(FanController, AFanChangedBehindItsBackIsContestedOnce) {
    Rig rig;
    const WriteGate gate{true, false, std::nullopt};
    TimePoint at{};
    const auto tick = [&at] { return at += std::chrono::seconds(4); };
    FanInfo reading = fan(0, 2000);
    bool contested = false;
    int contestedSteps = 0;
    // Each write settles, then another program puts the fan elsewhere.
    for (int round = 0; round < 6 && !contested; ++round) {
        const TimePoint now = tick();
        const WriteStep step =
            rig.controller.submit({reading, 4000, FanMode::manual}, gate, false, now, now);
        // Only a dispatched write is recorded and settled; a withheld round just advances time and
        // checks again.
        if (step.dispatch) {
            rig.controller.pipeline().recordSuccess(*step.dispatch, now);
            reading.mode = FanMode::manual;
            reading.targetRPM = 4000;
            const TimePoint settled = tick();
            rig.controller.submit({reading, 4000, FanMode::manual}, gate, false, settled, settled);
            reading.targetRPM = 2500; // the other program's write
            reading.currentRPM = 2500;
        }
        contestedSteps += step.becameContested;
        contested = rig.controller.pipeline().contestedFans().count(0) > 0;
    }
    ASSERT_TRUE(contested);
    const TimePoint later = tick();
    const WriteStep after =
        rig.controller.submit({reading, 4000, FanMode::manual}, gate, false, later, later);
    // Once contested, the loop's writes for the fan are dropped and the contest is not reported a
    // second time.
    EXPECT_FALSE(after.dispatch);
    EXPECT_FALSE(after.becameContested); // said once, when it happened
    // Releasing contested fans lets a user-initiated write through at the same instant.
    rig.controller.pipeline().releaseContestedFans();
    EXPECT_TRUE(
        rig.controller.submit({reading, 4000, FanMode::manual}, gate, true, later, later).dispatch);
}

// Per-fan assignments override the selection: fans 0 and 2 are found through their device keys,
// fan 3 through the assignment stored under its id text, and fan 1, with none, follows the
// selected curve.
TEST(FanController, EachFanFollowsItsOwnPresetOrTheSelection) {
    const std::vector<FanInfo> fans{fan(0, 2000), fan(1, 2500), fan(2, 3000), fan(3, 3500)};
    Rig rig;
    rig.controller.setFanKeys({{0, "/devices/platform/nct6775.2592:nct6798:fan1"},
                               {2, "/devices/pci0000:00/0000:03:00.0:amdgpu:fan1"}});
    const CustomCurvePreset curve = rig.presets.customPresets()[1]; // 40→0 … 65→20 on the CPU
    rig.presets.setFanAssignment("/devices/platform/nct6775.2592:nct6798:fan1",
                                 FanAssignment{maxPreset, 0});
    rig.presets.setFanAssignment("/devices/pci0000:00/0000:03:00.0:amdgpu:fan1",
                                 FanAssignment{automatic, 0});
    rig.presets.setFanAssignment("3", FanAssignment::manual(1700));
    rig.select(ActivePresetSelection::custom(curve.id));
    const ControlPass pass = rig.controller.decide(fans, snapshotOf(fans, 65), {{1, 5000}},
                                                   ActivePresetSelection::custom(curve.id));
    ASSERT_EQ(pass.commands.size(), 4u);
    EXPECT_EQ(pass.commands[0].rpm, 6000);                // its own Max
    EXPECT_EQ(pass.commands[1].rpm, 1200 + 4800 * 0.2f);  // the selected curve
    EXPECT_EQ(pass.commands[2].mode, FanMode::automatic); // left to its driver
    EXPECT_EQ(pass.commands[3].rpm, 1700);                // its own manual speed
    // Fan 1 at 65 °C takes 20 % of its 4800 RPM span, 1200 + 960 = 2160; fan 2, left automatic,
    // shows its 3000 reading.
    EXPECT_EQ(pass.manualRPM, (ManualRPMMap{{0, 6000}, {1, 2160}, {2, 3000}, {3, 1700}}));
    EXPECT_EQ(rig.controller.fansWithOwnPreset(fans), (std::set<std::int64_t>{0, 2, 3}));
    // Under Auto fan 1 resolves to automatic, and fan 3's manual assignment shows as the
    // fixed-speed selection.
    EXPECT_EQ(rig.controller.effectiveSelections(fans, automatic),
              (std::vector{maxPreset, automatic, automatic, fixed}));

    // Under fixed speeds a fan of its own keeps its preset, and its slider shows it.
    const ControlPass manual =
        rig.controller.decide(fans, snapshotOf(fans, 65), {{0, 2222}, {1, 2500}}, fixed);
    // Fan 0 keeps its own Max over the 2222 in the map, while fan 1 takes its fixed 2500.
    EXPECT_EQ(manual.commands[0].rpm, 6000);
    EXPECT_EQ(manual.commands[1].rpm, 2500);
    EXPECT_EQ(rig.controller.followReadings(snapshotOf(fans, 65), {{1, 2500}}, fixed),
              (ManualRPMMap{{0, 6000}, {1, 2500}, {2, 3000}, {3, 1700}}));
}

// Fan 0 spans 0–1000 and reads 500, so each RPM below is ten times the curve's percentage. The
// curve maps 40 °C to 0 % and 90 °C to 100 %, holds within 3 °C and rises at most 10 % of the
// range a second, the snapshot timestamps giving the elapsed time.
TEST(FanController, ACurvesHysteresisAndRampCarryOverFromPassToPass) {
    Rig rig;
    CustomCurvePreset curve(Uuid::random(), "Case", TargetSensorBinding::cpuAverage,
                            {{Uuid::random(), 40, 0}, {Uuid::random(), 90, 100}}, true);
    curve.hysteresis = 3;
    curve.rampUp = 10;
    rig.presets.savePreset(curve);
    const auto select = ActivePresetSelection::custom(curve.id);
    const std::vector<FanInfo> fans{fan(0, 500, 0, 1000)};
    auto at = [&](double cpu, int second) {
        TelemetrySnapshot snapshot = snapshotOf(fans, cpu);
        snapshot.timestamp = TimePoint{} + std::chrono::seconds(second);
        return rig.controller.decide(fans, snapshot, {}, select).commands[0].rpm;
    };
    EXPECT_EQ(at(40, 0), 0);   // from the fan's 50 %: falls are not limited
    EXPECT_EQ(at(90, 1), 100); // 10 % of the range a second
    EXPECT_EQ(at(90, 5), 500);
    EXPECT_EQ(at(90, 20), 1000);
    EXPECT_EQ(at(88, 21), 1000); // held: not 3 °C below where it rose
    // 87 °C lies 47 of the curve's 50 degrees up: 94 %, 940 RPM.
    EXPECT_EQ(at(87, 22), 940);  // falls are not limited
    // Another preset, and back: the curve starts afresh, from where the fan turns (50 %).
    rig.controller.decide(fans, snapshotOf(fans, 40), {}, automatic);
    // The fan still reads 500, so the restarted curve sits at 50 % on its first pass and climbs 10
    // % the next second.
    EXPECT_EQ(at(90, 23), 500);
    EXPECT_EQ(at(90, 24), 600);

    // An edited curve starts again from where it held the fan, its hysteresis forgotten.
    curve.hysteresis = 0;
    curve.controlPoints = {{Uuid::random(), 40, 0}, {Uuid::random(), 90, 50}};
    rig.presets.savePreset(curve);
    // The edited curve reaches only 50 % at 90 °C, so 89 °C gives 49 %, taken at once from the 600
    // it held.
    EXPECT_EQ(at(89, 25), 490) << "falls at once without a hysteresis";
    EXPECT_EQ(at(88, 26), 480);
}

// The curve reads one storage channel and may fall at most 10 % of the 0–1000 range a second; a
// pass without that sensor sends the fan to full at once.
TEST(FanController, ACurveThatLostItsSensorsComesDownFromFullAtItsRamp) {
    Rig rig;
    const CurveChannel drive{"/devices/pci0000:00/0000:04:00.0:nvme:temp1", "nvme Composite"};
    CustomCurvePreset curve(Uuid::random(), "Case", TargetSensorBinding::cpuAverage,
                            {{Uuid::random(), 40, 0}, {Uuid::random(), 80, 100}}, true);
    curve.source = {{drive}, SensorMix::hottest};
    curve.rampDown = 10;
    rig.presets.savePreset(curve);
    const std::vector<FanInfo> fans{fan(0, 0, 0, 1000)};
    auto at = [&](std::vector<ThermalSensor> sensors, int second) {
        const TelemetrySnapshot snapshot{fans, std::move(sensors),
                                         TimePoint{} + std::chrono::seconds(second)};
        return rig.controller.decide(fans, snapshot, {}, ActivePresetSelection::custom(curve.id))
            .commands[0]
            .rpm;
    };
    const std::vector<ThermalSensor> cool{{drive.id, drive.name, 40, SensorCategory::storage}};
    EXPECT_EQ(at(cool, 0), 0);
    EXPECT_EQ(at({}, 1), 1000);
    EXPECT_EQ(at(cool, 2), 900) << "back on its curve, down from full at 10 %/s";
    EXPECT_EQ(at(cool, 3), 800);
}

// Fans span 1000–3000 and the curve runs 40 °C→0 % to 80 °C→100 % on the hotter channel: both
// present, 60 °C gives 50 %, 2000 RPM; without the drive, 50 °C gives 25 %, 1500 RPM, and only the
// drive is reported, flag false; with both gone both fans run at 3000 and the flag is true.
TEST(FanController, ACurveWhoseChannelsAreGoneRunsFullAndSaysWhich) {
    Rig rig;
    const CurveChannel gpu{"/devices/pci0000:00/0000:03:00.0:amdgpu:temp1", "amdgpu edge"};
    const CurveChannel drive{"/devices/virtual/nvme0:nvme:temp1", "nvme Composite"};
    CustomCurvePreset curve(Uuid::random(), "Case fans", TargetSensorBinding::cpuAverage,
                            {{Uuid::random(), 40, 0}, {Uuid::random(), 80, 100}}, true);
    curve.source = {{gpu, drive}, SensorMix::hottest};
    rig.presets.savePreset(curve);
    const auto select = ActivePresetSelection::custom(curve.id);
    const std::vector<FanInfo> fans{fan(0, 1200, 1000, 3000), fan(1, 1200, 1000, 3000)};
    auto pass = [&](std::vector<ThermalSensor> sensors) {
        return rig.controller.decide(fans, {fans, std::move(sensors), {}}, {}, select);
    };
    const ControlPass both = pass({{gpu.id, gpu.name, 50, SensorCategory::gpu},
                                   {drive.id, drive.name, 60, SensorCategory::storage}});
    EXPECT_EQ(both.commands[0].rpm, 2000);
    EXPECT_TRUE(both.lostSensors.empty());

    const ControlPass one = pass({{gpu.id, gpu.name, 50, SensorCategory::gpu}});
    EXPECT_EQ(one.commands[1].rpm, 1500);
    EXPECT_EQ(one.lostSensors,
              (std::vector<LostCurveSensors>{{curve.id, "Case fans", {drive}, false}}));

    const ControlPass none = pass({});
    EXPECT_EQ(none.commands[0].rpm, 3000);
    EXPECT_EQ(none.commands[1].rpm, 3000);
    EXPECT_EQ(none.lostSensors,
              (std::vector<LostCurveSensors>{{curve.id, "Case fans", {gpu, drive}, true}}));

    EXPECT_EQ(pass({{gpu.id, gpu.name, 50, SensorCategory::gpu}}).commands[0].rpm, 1500);
}

// alignLinked gives each fan the leader's fraction of its own range: 2000 of 1000–5000 is 25 %, so
// fan 1 gets 2000 + 0.25 × 2000 = 2500, and the flat fan 2 stays at 3000.
TEST(FanController, LinkedFansShareTheLeadersShareOfItsRange) {
    const std::vector<FanInfo> fans{fan(0, 0, 1000, 5000), fan(1, 0, 2000, 4000),
                                    fan(2, 0, 3000, 3000)};
    const ManualRPMMap aligned = FanController::alignLinked(fans, fans[0], 2000, {{0, 2000}});
    EXPECT_EQ(aligned, (ManualRPMMap{{0, 2000}, {1, 2500}, {2, 3000}}));
    const FanInfo flat = fan(9, 0, 3000, 3000);
    // A leader with an empty range gives a zero share, so each fan lands on its minimum.
    EXPECT_EQ(FanController::alignLinked(fans, flat, 3000, {}),
              (ManualRPMMap{{0, 1000}, {1, 2000}, {2, 3000}}));
    // A fan with a preset of its own is not moved.
    EXPECT_EQ(FanController::alignLinked(fans, fans[0], 2000, {{0, 2000}, {1, 3900}}, {1}),
              (ManualRPMMap{{0, 2000}, {1, 3900}, {2, 3000}}));
}

// sliderRPM takes the manual value clamped to the range, else the reading under Auto, else the
// target; f spans 1200–6000, reads 2500 and targets 3500.
TEST(FanController, SliderPositions) {
    FanInfo f = fan(0, 2500);
    f.targetRPM = 3500;
    struct Case {
        const char* name;
        FanInfo fan;
        ManualRPMMap manual;
        bool automatic;
        double expected;
    };
    FanInfo unread = f;
    unread.currentRPM = std::numeric_limits<float>::quiet_NaN();
    // An empty 3000–3000 range is widened by one so the slider can still move: 3500 clamps to
    // 3001.
    FanInfo empty = fan(0, 0, 3000, 3000);
    const std::vector<Case> cases{
        {"a manual speed", f, {{0, 4000}}, false, 4000},
        {"beyond the range", f, {{0, 9000}}, false, 6000},
        {"under Auto: the fan's speed", f, {}, true, 2500},
        {"under a preset: its target", f, {}, false, 3500},
        {"an unread fan sits at its minimum", unread, {}, true, 1200},
        {"an empty range still moves by one", empty, {{0, 3500}}, false, 3001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FanController::sliderRPM(c.fan, c.manual, c.automatic), c.expected) << c.name;
    }
}

} // namespace
} // namespace ventoral

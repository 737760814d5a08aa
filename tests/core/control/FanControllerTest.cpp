#include "core/control/FanController.h"

#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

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

TelemetrySnapshot snapshotOf(std::vector<FanInfo> fans, double cpu) {
    return {std::move(fans), {{"cpu", "CPU", cpu, SensorCategory::cpu}}, {}};
}

struct Rig {
    FanPresetManager presets{std::make_shared<InMemoryDefaultsStore>()};
    FanController controller{presets};

    void select(const ActivePresetSelection& selection) { presets.setActiveSelection(selection); }
};

const auto automatic = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
const auto maxPreset = ActivePresetSelection::builtin(BuiltinPresetType::max);
const auto fixed = ActivePresetSelection::manualFixed();

TEST(FanController, OnePassPerSelection) {
    const std::vector<FanInfo> fans{fan(0, 2000), fan(1, 3000, 1000, 4000)};
    struct Case {
        const char* name;
        ActivePresetSelection selection;
        ManualRPMMap manual;
        std::vector<std::pair<float, FanMode>> commands;
        ManualRPMMap manualAfter;
    };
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

TEST(FanController, SlidersFollowTheReadings) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto snapshot = snapshotOf({fan(0, 2000), fan(1, 800)}, 60);
    struct Case {
        const char* name;
        ActivePresetSelection selection;
        ManualRPMMap manual;
        ManualRPMMap expected;
    };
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

TEST(FanController, TheGateBeforeThePipeline) {
    const FanCommand manual{fan(0, 2000), 4000, FanMode::manual};
    const FanCommand handBack{fan(0, 2000), 1200, FanMode::automatic};
    const TimePoint now{};
    struct Case {
        const char* name;
        FanCommand command;
        WriteGate gate;
        bool userInitiated;
        bool dispatched;
        bool needsAuthorization;
    };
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
    EXPECT_FALSE(after.dispatch);
    EXPECT_FALSE(after.becameContested); // said once, when it happened
    rig.controller.pipeline().releaseContestedFans();
    EXPECT_TRUE(
        rig.controller.submit({reading, 4000, FanMode::manual}, gate, true, later, later).dispatch);
}

TEST(FanController, LinkedFansShareTheLeadersShareOfItsRange) {
    const std::vector<FanInfo> fans{fan(0, 0, 1000, 5000), fan(1, 0, 2000, 4000),
                                    fan(2, 0, 3000, 3000)};
    const ManualRPMMap aligned = FanController::alignLinked(fans, fans[0], 2000, {{0, 2000}});
    EXPECT_EQ(aligned, (ManualRPMMap{{0, 2000}, {1, 2500}, {2, 3000}}));
    const FanInfo flat = fan(9, 0, 3000, 3000);
    EXPECT_EQ(FanController::alignLinked(fans, flat, 3000, {}),
              (ManualRPMMap{{0, 1000}, {1, 2000}, {2, 3000}}));
}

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

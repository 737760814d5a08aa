#include "core/health/FanStallWatch.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace ventoral {
namespace {

// A fan held at 2400 RPM of 600…6000, read once a second.
FanWatchInput heldFan(std::optional<float> speed, float target = 2400) {
    FanWatchInput fan;
    fan.fan = 2;
    fan.name = "CPU Fan";
    fan.held = true;
    fan.targetRPM = target;
    fan.minimumRPM = 600;
    fan.maximumRPM = 6000;
    fan.speedRPM = speed;
    fan.speedExpected = true;
    return fan;
}

struct Passes {
    std::vector<FanVerdict> verdicts; // one a second, from second 0
    std::vector<std::vector<HealthAlert>> alerts;
};

// Feeds the watch for `seconds` passes; `fanAt` gives the input at each second.
Passes runFor(FanStallWatch& watch, int seconds, const std::function<FanWatchInput(int)>& fanAt,
              int from = 0) {
    Passes run;
    for (int t = from; t < from + seconds; ++t) {
        run.verdicts.push_back(watch.observe({fanAt(t)}, t).front());
        run.alerts.push_back(watch.alerts());
    }
    return run;
}

std::optional<int> firstStalled(const Passes& run) {
    for (std::size_t t = 0; t < run.verdicts.size(); ++t) {
        if (run.verdicts[t].condition != FanCondition::healthy) {
            return static_cast<int>(t);
        }
    }
    return std::nullopt;
}

TEST(FanStallWatch, WhenAHeldFanCountsAsStalled) {
    struct Case {
        const char* name;
        std::function<FanWatchInput(int)> fan;
        std::optional<int> stalledAt;
    };
    const Case cases[] = {
        {"still from the start: settled after 5 s and still for 5 s",
         [](int) { return heldFan(0.0f); }, 5},
        {"turning, then stops at 10 s", [](int t) { return heldFan(t < 10 ? 2400.0f : 0.0f); }, 15},
        {"crawls below a third of its target for 15 s", [](int) { return heldFan(700.0f); }, 15},
        {"a third of its target is not slow", [](int) { return heldFan(800.0f); }, std::nullopt},
        {"crawling is not judged without a calibration's word",
         [](int) {
             FanWatchInput fan = heldFan(700.0f);
             fan.speedExpected = false;
             return fan;
         },
         std::nullopt},
        {"but standing still is",
         [](int) {
             FanWatchInput fan = heldFan(0.0f);
             fan.speedExpected = false;
             return fan;
         },
         5},
        {"a fan without a speed reading is never judged", [](int) { return heldFan(std::nullopt); },
         std::nullopt},
        {"a fan another program has is not judged",
         [](int) {
             FanWatchInput fan = heldFan(0.0f);
             fan.held = false;
             return fan;
         },
         std::nullopt},
        {"stops for 4 s at a time, then turns again",
         [](int t) { return heldFan(t % 8 < 4 ? 0.0f : 2400.0f); }, std::nullopt},
        {"a slow starter is given its start settle",
         [](int t) { return heldFan(t < 4 ? 0.0f : 2300.0f); }, std::nullopt},
        // Each big change starts a new settle, and the stopped time counts from it.
        {"a new target restarts the count",
         [](int t) { return heldFan(0.0f, t < 3 ? 2400.0f : 4000.0f); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FanStallWatch watch;
        EXPECT_EQ(firstStalled(runFor(watch, 60, c.fan)), c.stalledAt);
    }
}

TEST(FanStallWatch, AStallRunsTheFanAtFullThenFailsAndHandsItBack) {
    FanStallWatch watch;
    const Passes run = runFor(watch, 12, [](int) { return heldFan(0.0f); });
    EXPECT_EQ(run.verdicts[4], (FanVerdict{2}));
    EXPECT_EQ(run.verdicts[5], (FanVerdict{2, FanCondition::stalled, 6000.0f, false}));
    ASSERT_EQ(run.alerts[5].size(), 1u);
    EXPECT_EQ(run.alerts[5][0].kind, AlertKind::fanStalled);
    EXPECT_EQ(run.alerts[5][0].subject, "CPU Fan");
    EXPECT_EQ(run.alerts[5][0].message,
              "CPU Fan has stalled: it reads 0 RPM while held at 2400 RPM. It runs at full "
              "speed while it is checked.");
    EXPECT_EQ(run.verdicts[9].condition, FanCondition::stalled);
    EXPECT_EQ(run.verdicts[10], (FanVerdict{2, FanCondition::failed, std::nullopt, true}));
    EXPECT_EQ(run.alerts[10][0].kind, AlertKind::fanFailed);
    EXPECT_EQ(run.alerts[10][0].message,
              "CPU Fan has failed: it reads 0 RPM at full speed. It is back under the "
              "firmware's control.");

    // Handed back it stays failed, and is not taken again, even once it turns under the
    // firmware (whose manual mode may be what is broken), until someone takes the fans back.
    FanWatchInput released = heldFan(0.0f);
    released.held = false;
    EXPECT_TRUE(watch.observe({released}, 20).front().handBack);
    EXPECT_TRUE(watch.observe({heldFan(0.0f)}, 21).front().handBack);
    released.speedRPM = 1500;
    EXPECT_TRUE(watch.observe({released}, 22).front().handBack);
    EXPECT_EQ(watch.condition(2), FanCondition::failed);
    watch.forgetFailures();
    EXPECT_EQ(watch.observe({released}, 23).front(), (FanVerdict{2}));
    EXPECT_TRUE(watch.alerts().empty());
}

TEST(FanStallWatch, AFanThatTurnsAtFullStaysThereWhileHeld) {
    FanStallWatch watch;
    const Passes run = runFor(watch, 30, [](int t) { return heldFan(t < 16 ? 700.0f : 5900.0f); });
    EXPECT_EQ(firstStalled(run), 15);
    EXPECT_EQ(run.verdicts[29], (FanVerdict{2, FanCondition::stalled, 6000.0f, false}));
    EXPECT_EQ(run.alerts[29][0].message,
              "CPU Fan has stalled: it turns at 700 RPM while held at 2400 RPM. It turns at full "
              "speed, and stays there.");
    // Taken back by the user, it goes to its target and is judged anew.
    {
        FanStallWatch again;
        runFor(again, 30, [](int t) { return heldFan(t < 16 ? 700.0f : 5900.0f); });
        again.forgetFailures();
        EXPECT_EQ(again.observe({heldFan(2400.0f)}, 30).front(), (FanVerdict{2}));
    }
    // Let go, it is healthy again.
    FanWatchInput released = heldFan(5900.0f);
    released.held = false;
    EXPECT_EQ(watch.observe({released}, 30).front(), (FanVerdict{2}));
    EXPECT_TRUE(watch.alerts().empty());
}

TEST(FanStallWatch, ReadingsJustAfterAResumeAreNotJudged) {
    FanStallWatch watch;
    runFor(watch, 3, [](int) { return heldFan(2400.0f); });
    watch.resumed(3);
    // Still for the whole grace time, then it turns.
    const Passes run = runFor(
        watch, 20, [](int t) { return heldFan(t < 13 ? 0.0f : 2400.0f); }, 3);
    EXPECT_EQ(firstStalled(run), std::nullopt);
    // Still past the grace: counted from its end.
    FanStallWatch again;
    runFor(again, 3, [](int) { return heldFan(2400.0f); });
    again.resumed(3);
    const Passes late = runFor(
        again, 20, [](int) { return heldFan(0.0f); }, 3);
    EXPECT_EQ(firstStalled(late), 10 + 5);
}

TEST(FanStallWatch, ACheckUnderWayStartsAgainAfterAGapAndNothingBelowTheStartIsJudged) {
    struct Case {
        const char* name;
        std::function<void(FanStallWatch&)> between; // after second 6, mid-check
        double resumeAt;                             // the next reading's time
    };
    const Case cases[] = {
        {"a resume", [](FanStallWatch& w) { w.resumed(3600); }, 3600},
        {"a long gap", [](FanStallWatch&) {}, 3600},
        {"a clock set back", [](FanStallWatch&) {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FanStallWatch watch;
        runFor(watch, 7, [](int) { return heldFan(0.0f); });
        ASSERT_EQ(watch.condition(2), FanCondition::stalled);
        c.between(watch);
        // Still at 0 after the gap: not failed on a stale check, but watched from scratch.
        EXPECT_EQ(watch.observe({heldFan(0.0f)}, c.resumeAt).front(), (FanVerdict{2}));
        EXPECT_TRUE(watch.alerts().empty());
    }
    // A target below the fan's start may stop it by right.
    FanStallWatch watch;
    auto slow = [](int) {
        FanWatchInput fan = heldFan(0.0f, 500);
        fan.startRPM = 1000;
        return fan;
    };
    EXPECT_EQ(firstStalled(runFor(watch, 30, slow)), std::nullopt);
}

TEST(FanStallWatch, TheInputTakesItsStartAndExpectationsFromWhereTheLimitsCameFrom) {
    FanCommand command;
    command.fan.id = 2;
    command.fan.name = "GPU Fan";
    command.fan.minRPM = 0;
    command.fan.maxRPM = 3000;
    command.rpm = 1500;
    struct Case {
        FanLimitsSource source;
        float minimum;
        float start;
        bool expected;
    };
    for (const Case& c : {Case{FanLimitsSource::measured, 400, 400, true},
                          Case{FanLimitsSource::assumed, 1200, 1200, false},
                          Case{FanLimitsSource::driver, 800, 800, false},
                          Case{FanLimitsSource::driver, 0, 900, false}}) {
        command.fan.minRPM = c.minimum;
        FanLimitsInfo limits;
        limits.index = 2;
        limits.source = c.source;
        int reads = 0;
        FanStallWatch watch;
        const FanWatchInput fan = watch.input(command, true, {limits}, [&] {
            ++reads;
            return std::optional<double>(1400);
        });
        EXPECT_FLOAT_EQ(fan.startRPM, c.start) << limitsSourceText(c.source);
        EXPECT_EQ(fan.speedExpected, c.expected) << limitsSourceText(c.source);
        EXPECT_EQ(fan.speedRPM, 1400.0f);
        // A fan not held is not even read.
        watch.input(command, false, {limits}, [&] {
            ++reads;
            return std::optional<double>(1400);
        });
        EXPECT_EQ(reads, 1);
    }
}

// Ten minutes of a fan that follows its duty with noise and a curve that keeps moving it.
TEST(FanStallWatch, AHealthyFanWithNoisyReadingsRaisesNothing) {
    std::mt19937 noise(41);
    std::normal_distribution<float> jitter(0, 60);
    FanStallWatch watch;
    float speed = 0;
    for (int t = 0; t < 600; ++t) {
        const float target = 1500 + 1200 * static_cast<float>((t / 45) % 3);
        // A first-order lag towards the target, as a real rotor has.
        speed += (target - speed) * 0.5f;
        FanWatchInput fan = heldFan(std::max(0.0f, speed + jitter(noise)), target);
        ASSERT_EQ(watch.observe({fan}, t).front(), (FanVerdict{2})) << "at " << t << " s";
    }
    EXPECT_TRUE(watch.alerts().empty());
}

TEST(FanStallWatch, VerdictsShapeThePassCommands) {
    const Uuid curve = Uuid::random();
    const Uuid other = Uuid::random();
    auto command = [](std::int64_t id, float rpm) {
        FanCommand c;
        c.fan.id = id;
        c.fan.minRPM = 1000;
        c.fan.maxRPM = 3000;
        c.rpm = rpm;
        c.mode = FanMode::manual;
        return c;
    };
    std::vector<FanCommand> commands = {command(0, 1200), command(1, 1200), command(2, 2800),
                                        command(3, 1200), command(4, 1200)};
    commands[4].mode = FanMode::automatic;
    auto follows = [&](std::int64_t fan) {
        return fan == 3 ? ActivePresetSelection::custom(other)
                        : ActivePresetSelection::custom(curve);
    };
    applyFanVerdicts(
        commands,
        {{0, FanCondition::stalled, 3000.0f, false}, {1, FanCondition::failed, std::nullopt, true}},
        follows);
    EXPECT_EQ(commands[0].rpm, 3000.0f);             // checked at full
    EXPECT_EQ(commands[1].mode, FanMode::automatic); // back to the firmware
    EXPECT_EQ(commands[2].rpm, 2800.0f);             // already above the floor
    EXPECT_EQ(commands[3].rpm, 1200.0f);             // another curve's
    EXPECT_EQ(commands[4].mode, FanMode::automatic); // not raised out of automatic
    commands.push_back(command(5, 1200));
    applyFanVerdicts(commands, {{1, FanCondition::failed, std::nullopt, true}}, follows);
    EXPECT_FLOAT_EQ(commands[5].rpm, 2400.0f); // 70 % of its range
    // A built-in preset is a curve too; Max is not raised, its fans being at full already.
    std::vector<FanCommand> balanced = {command(0, 1200), command(1, 1200)};
    applyFanVerdicts(balanced, {{0, FanCondition::stalled, 3000.0f, false}}, [](std::int64_t) {
        return ActivePresetSelection::builtin(BuiltinPresetType::balanced);
    });
    EXPECT_FLOAT_EQ(balanced[1].rpm, 2400.0f);
    // Under one manual speed for every fan, a stall raises nobody else.
    std::vector<FanCommand> manual = {command(0, 1200), command(1, 1200)};
    applyFanVerdicts(manual, {{0, FanCondition::stalled, 3000.0f, false}},
                     [](std::int64_t) { return ActivePresetSelection::manualFixed(); });
    EXPECT_EQ(manual[1].rpm, 1200.0f);
}

} // namespace
} // namespace ventoral

namespace ventoral {
namespace {

TEST(LostSensorAlerts, EachChannelOnceAndTheFansAtFullSaidFirst) {
    const CurveChannel drive{"nvme0:temp1", "nvme Composite"};
    const CurveChannel gpu{"amdgpu:temp1", ""};
    const std::vector<LostCurveSensors> lost = {
        {Uuid::random(), "Case", {drive}, false},
        {Uuid::random(), "Drives", {drive, gpu}, true},
    };
    const auto alerts = lostSensorAlerts(lost);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], (HealthAlert{AlertKind::sensorLost, "nvme Composite",
                                      "No reading from nvme Composite or amdgpu:temp1: the fans "
                                      "following \"Drives\" run at full speed until one returns.",
                                      "nvme0:temp1"}));
    EXPECT_EQ(alerts[1].subject, "amdgpu:temp1"); // named by its id when it has no name
    EXPECT_EQ(lostSensorAlerts({lost[0]})[0].message,
              "No reading from nvme Composite: \"Case\" follows its other channels until it "
              "returns.");
}

} // namespace
} // namespace ventoral

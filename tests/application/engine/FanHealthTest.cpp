// The engine's alerts: a fan this session holds that stalls, a temperature threshold kept with
// the presets, and what the daemon's policy reports of its own fans.
#include "application/engine/FanViewModel.h"
#include "tests/application/engine/EngineRig.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

using namespace testing;
using namespace std::chrono_literals;

int writes(const FakeWriter& w, const std::string& call) {
    return static_cast<int>(std::count(w.calls.begin(), w.calls.end(), call));
}

std::optional<HealthAlert> alertOf(const FanViewModel& engine, AlertKind kind) {
    for (const HealthAlert& alert : engine.healthAlerts()) {
        if (alert.kind == kind) {
            return alert;
        }
    }
    return std::nullopt;
}

// Fan 0 held at 3000 RPM by fixed manual speeds; each second the emulated controller shows what
// was last written to it, and the speed the test gives.
struct StallRig : Rig {
    StallRig() {
        noLiveMenuBarValues();
        engine->toggleLinkedManualControl();
        writer.calls.clear();
        engine->setManualRPM(0, 3000);
    }
    void second(double speed) {
        for (auto call = writer.calls.rbegin(); call != writer.calls.rend(); ++call) {
            if (call->rfind("rpm 0 ", 0) == 0) {
                set("F0Md", 1);
                set("F0Tg", std::stod(call->substr(6)));
                break;
            }
            if (*call == "mode 0 0") {
                set("F0Md", 0);
                break;
            }
        }
        set("F0Ac", speed);
        clock += 1s;
        engine->pollTelemetry(true);
        engine->evaluatePresetRules(false);
    }
};

TEST(EngineFanHealth, AHeldFanThatStandsStillRunsAtFullThenGoesBackUntilTheUserTakesItAgain) {
    StallRig rig;
    int seconds = 0;
    while (!alertOf(*rig.engine, AlertKind::fanStalled) && seconds < 20) {
        rig.second(0);
        ++seconds;
    }
    EXPECT_LE(seconds, 7); // the first write needs a second to be in place
    EXPECT_EQ(rig.writer.calls.back(), "rpm 0 6000");
    EXPECT_EQ(rig.engine->fanCondition(0), FanCondition::stalled);
    EXPECT_EQ(rig.engine->fanCondition(1), FanCondition::healthy);

    for (int i = 0; i < 6; ++i) {
        rig.second(0);
    }
    const auto failed = alertOf(*rig.engine, AlertKind::fanFailed);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, "Left Fan (CPU) has failed: it reads 0 RPM at full speed. It is "
                               "back under the firmware's control.");
    EXPECT_FALSE(alertOf(*rig.engine, AlertKind::fanStalled));
    EXPECT_EQ(writes(rig.writer, "mode 0 0"), 1);
    const int written = writes(rig.writer, "rpm 0 3000") + writes(rig.writer, "rpm 0 6000");
    for (int i = 0; i < 5; ++i) {
        rig.second(0);
    }
    EXPECT_EQ(writes(rig.writer, "rpm 0 3000") + writes(rig.writer, "rpm 0 6000"), written);
    EXPECT_EQ(rig.engine->fanCondition(0), FanCondition::failed);

    rig.second(2000); // turning under the firmware: left there all the same
    rig.second(2000);
    EXPECT_EQ(rig.engine->fanCondition(0), FanCondition::failed);
    // Until the user chooses a preset again.
    rig.engine->selectPreset(Selection::manualFixed());
    rig.second(2000);
    EXPECT_TRUE(rig.engine->healthAlerts().empty());
    EXPECT_GT(writes(rig.writer, "rpm 0 3000"), 1);
}

TEST(EngineFanHealth, NothingIsJudgedAcrossASleepOrOnAFanThatTurns) {
    StallRig rig;
    for (int i = 0; i < 30; ++i) {
        rig.second(2900 + (i % 3) * 40);
    }
    // Asleep for an hour; the first readings after it are not trusted.
    rig.clock += 1h;
    for (int i = 0; i < 9; ++i) {
        rig.second(0);
    }
    EXPECT_TRUE(rig.engine->healthAlerts().empty());
    EXPECT_EQ(writes(rig.writer, "rpm 0 6000"), 0);
}

TEST(EngineFanHealth, ATemperatureAlertRisesAndClearsWithItsHysteresisAndIsKept) {
    Rig rig;
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(rig.engine->setTemperatureAlert({"smc_TC0P", 70, 70}),
              "The alert must clear below the temperature that raises it");
    EXPECT_TRUE(rig.engine->temperatureThresholds().empty());
    ASSERT_EQ(rig.engine->setTemperatureAlert({"smc_TC0P", 70, 65}), std::nullopt);

    const std::pair<double, bool> steps[] = {
        {61.6, false}, {70.5, true}, {66, true}, {64.5, false}, {69, false}};
    for (const auto& [celsius, raised] : steps) {
        rig.set("TC0P", celsius);
        rig.clock += 2s;
        rig.engine->pollTelemetry(false);
        EXPECT_EQ(alertOf(*rig.engine, AlertKind::temperature).has_value(), raised) << celsius;
    }
    // Kept with the presets, and read back by the next start.
    FanPresetManager again(rig.store);
    EXPECT_EQ(again.temperatureThresholds(),
              (std::vector<TemperatureThreshold>{{"smc_TC0P", 70, 65}}));
    rig.engine->removeTemperatureAlert("smc_TC0P");
    EXPECT_TRUE(FanPresetManager(rig.store).temperatureThresholds().empty());
}

TEST(EngineFanHealth, TheDaemonsAlertsAndStalledFansAreShownToo) {
    Rig rig;
    PolicyStatus status{true, "Balanced", "", {}};
    status.fans = {{0, "Fan 0", FanSource::policy, "Balanced", 2400.0f, true},
                   {1, "Fan 1", FanSource::firmware, "Balanced", std::nullopt}};
    status.alerts = {{AlertKind::fanStalled, "Fan 0", "Fan 0 has stalled"}};
    rig.writer.policy = status;
    rig.engine->refreshSystemPolicy(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.engine->healthAlerts().size(), 1u);
    EXPECT_EQ(rig.engine->healthAlerts()[0].message, "System default: Fan 0 has stalled");
    EXPECT_EQ(rig.engine->fanCondition(0), FanCondition::stalled);
    EXPECT_EQ(rig.engine->fanCondition(1), FanCondition::healthy);
}

} // namespace
} // namespace ventoral

/*
 * Tests parseEngineScenario and showScenario. Every shipped scenario file must parse and show as
 * the engine's state, a partial scenario must keep what it leaves out, and each decoding error
 * must name the member that failed.
 */
#include "application/engine/EngineScenario.h"

#include "tests/application/engine/EngineRig.h"
#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ventoral::testing {
namespace {

const std::string scenarios = std::string(VENTORAL_SOURCE_DIR) + "/tools/snapshot/scenarios";

TEST(EngineScenario, TheShippedScenariosReadAndShowAsTheEnginesState) {
    int count = 0;
    // Each file gets a fresh Rig so one scenario cannot affect the next. SCOPED_TRACE puts the
    // file name in any failure, since iteration order is unspecified.
    for (const auto& file : std::filesystem::directory_iterator(scenarios)) {
        SCOPED_TRACE(file.path().filename().string());
        Rig rig;
        const EngineScenario s = parseEngineScenario(readFile(file.path().string()), rig.clock);
        rig.engine->showScenario(s);
        ++count;
        if (s.fans) {
            EXPECT_EQ(rig.engine->fans(), *s.fans);
        }
        if (s.battery) {
            EXPECT_EQ(rig.engine->batteryState(), *s.battery);
        }
        EXPECT_FALSE(rig.engine->isTelemetryActive()); // no poll replaces it
    }
    // Requiring at least four files keeps an empty or wrong folder from passing with no checks.
    EXPECT_GE(count, 4);
}

TEST(EngineScenario, FieldsLeftOutKeepTheEnginesAndSummariesFollowTheSensors) {
    Rig rig;
    // Polls once so the fans come from the emulated keys, since the scenario gives none and they
    // must survive unchanged.
    rig.engine->pollTelemetry(true);
    const auto fansBefore = rig.engine->fans();
    const auto s = parseEngineScenario(R"js({
        "sensors": [{"id": "TC0P", "name": "CPU", "temperature": 70, "category": "CPU"}],
        "history": [{"systemWatts": 5}, {"systemWatts": 9, "inputWatts": 30}],
        "isSafetyTripped": true,
        "selection": {"builtin": {"_0": "Silent"}},
        "privilegeStatus": "Authorization Required (Read-Only)"
})js",
                                       rig.clock);
    rig.engine->showScenario(s);
    EXPECT_EQ(rig.engine->fans(), fansBefore);
    EXPECT_EQ(rig.engine->cpuTemperature(), 70);
    // Gives 66.5, because the scenario supplies only a CPU sensor.
    EXPECT_NEAR(rig.engine->gpuTemperature(), 70 * 0.95, 1e-9); // the engine's own fallback
    ASSERT_EQ(rig.engine->powerHistory().size(), 2u);
    EXPECT_EQ(rig.engine->powerHistory()[1].inputWatts, 30);
    // Points are spaced one second apart and end at the clock, so two points fall at clock minus 1
    // s and at the clock.
    EXPECT_EQ(rig.engine->powerHistory()[1].timestamp, rig.clock); // the last point is now
    EXPECT_EQ(rig.engine->powerHistory()[0].timestamp, rig.clock - std::chrono::seconds(1));
    EXPECT_TRUE(rig.engine->isSafetyTripped());
    EXPECT_EQ(rig.engine->activeSelection(), Selection::builtin(BuiltinPresetType::silent));
    // The read-only privilege status leaves the engine unauthorised.
    EXPECT_FALSE(rig.engine->isAuthorized());
}

TEST(EngineScenario, AMistakeNamesItsMember) {
    const struct {
        const char* document;
        const char* names;
    } cases[] = {
        {"[1, 2]", "scenario"},
        {R"({"fans": {}})", "scenario.fans"},
        {R"({"fans": [{"id": 0}]})", "FanInfo"},
        {R"({"battery": {"isPresent": true}})", "scenario.battery"},
        {R"({"health": {"condition": "Tired"}})", "scenario.health.condition"},
        {R"({"privilegeStatus": "Root"})", "scenario.privilegeStatus"},
        {R"({"selectedDashboardSection": "garage"})", "scenario.selectedDashboardSection"},
        {R"({"power": {"systemWatts": "lots"}})", "systemWatts"},
        {"{", "JSON"},
    };
    // Each document must throw DecodingError with the named member in its message. An accepted
    // document is a failure, and any other exception type escapes and fails the test.
    for (const auto& c : cases) {
        try {
            // No case reaches timestamps, so a zero clock is enough.
            parseEngineScenario(c.document, TimePoint{});
            ADD_FAILURE() << c.document << " was accepted";
        } catch (const DecodingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos)
                << c.document << ": " << e.what();
        }
    }
}

} // namespace
} // namespace ventoral::testing

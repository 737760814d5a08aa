// The engine's writes, authorization, Low Power Mode, simulation switch and termination.
#include "application/engine/FanViewModel.h"
#include "tests/application/engine/EngineRig.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Counts the recorded calls that begin with `prefix`. "rpm 0" therefore counts every speed write
// to fan 0 whatever its value, and "rpm" counts speed writes to all fans.
int writes(const FakeWriter& w, const std::string& prefix) {
    return static_cast<int>(std::count_if(w.calls.begin(), w.calls.end(),
                                          [&](const auto& c) { return c.rfind(prefix, 0) == 0; }));
}

// Fan 0 under fixed manual speeds, unlinked, so each test moves it alone.
struct PipelineRig : Rig {
    // The rig starts with linked sliders, so the toggle makes fan 0 move alone. The call log is
    // cleared only after the 3000 RPM write, so each test counts from zero with that write already
    // recorded as in place.
    PipelineRig() {
        engine->toggleLinkedManualControl();
        engine->setManualRPM(0, 3000);
        writer.calls.clear();
    }
};

// Pins the skip threshold with numbers. 3014 is 14 RPM from the 3000 already written and is not
// sent; 3015 is 15 away and is sent.
TEST(FanWritePipeline, SkipsWhatIsAlreadyInPlace) {
    PipelineRig rig;
    rig.engine->evaluatePresetRules(false);
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 0); // the same target again
    rig.engine->setManualRPM(0, 3014);
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 0);
    rig.engine->setManualRPM(0, 3015);
    EXPECT_EQ(writes(rig.writer, "rpm 0 3015"), 1);

    // The fan still reports automatic (the fake writer touches no hardware): after 3 s the
    // state is asserted again.
    rig.clock += 2s;
    // Two seconds after the write, the poll still shows the fan automatic, yet nothing is sent.
    // Two seconds later, four in all and past the 3 s wait, the same state is written again, so
    // the count becomes 2.
    rig.engine->pollTelemetry(true);
    rig.engine->evaluatePresetRules(false);
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 1);
    rig.clock += 2s;
    rig.engine->evaluatePresetRules(false);
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 2);

    // Back to Auto: written at once, then only if the fan still reports manual 3 s later.
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::automatic));
    // Auto is sent as soon as it is selected. Evaluating the rules again right after adds nothing,
    // because the mode was just written.
    EXPECT_EQ(writes(rig.writer, "mode 0 0"), 1);
    rig.engine->evaluatePresetRules(false);
    EXPECT_EQ(writes(rig.writer, "mode 0 0"), 1);
    // The fake controller now reports fan 0 manual. Once 4 s have passed, the poll sees that, and
    // the mode write is repeated.
    rig.set("F0Md", 1);
    rig.clock += 4s;
    rig.engine->pollTelemetry(true);
    rig.engine->evaluatePresetRules(false);
    EXPECT_EQ(writes(rig.writer, "mode 0 0"), 2);
}

// While one write is parked, later wishes for the same fan replace each other, and at most one
// follows once it completes. Each case builds a fresh rig so counts do not carry over.
TEST(FanWritePipeline, ABusyFanKeepsOnlyTheNewestWish) {
    struct Case {
        float newest; // the last wish while 2000 is being written
        // Expected number of speed writes to fan 0 once the parked one completes, and the last
        // call expected in the log.
        int writes;
        const char* lastWrite;
    };
    // 3300 replaces 3100 and 3200 and becomes the single follow-up write. 2003 is within 5 RPM of
    // the 2000 just written, so no follow-up is sent.
    const Case cases[] = {
        {3300, 2, "rpm 0 3300"}, // once, the newest
        {2003, 1, "rpm 0 2000"}, // within 5 RPM of what was written
    };
    for (const auto& c : cases) {
        PipelineRig rig;
        rig.writer.hold = true;
        rig.engine->setManualRPM(0, 2000); // in flight
        rig.engine->setManualRPM(0, 3100);
        rig.engine->setManualRPM(0, 3200);
        rig.engine->setManualRPM(0, c.newest);
        EXPECT_EQ(rig.engine->inFlightFanWrites().count(0), 1u);
        EXPECT_EQ(writes(rig.writer, "rpm 0"), 1);
        // Holding is turned off before the parked completion runs, so the follow-up it starts
        // completes at once and the pending set can be checked empty.
        rig.writer.hold = false;
        auto first = rig.writer.parked.front();
        rig.writer.parked.erase(rig.writer.parked.begin());
        first(std::nullopt);
        EXPECT_EQ(writes(rig.writer, "rpm 0"), c.writes) << c.newest;
        EXPECT_EQ(rig.writer.calls.back(), c.lastWrite) << c.newest;
        EXPECT_TRUE(rig.engine->pendingFanWrites().empty()) << c.newest;
    }
}

// A failed write that needs privileges ends authorization. The writer also reports no route, so
// the sudo fallback is marked as unavailable.
TEST(FanWritePipeline, WithoutPrivilegesWritesStop) {
    PipelineRig rig;
    rig.writer.outcome = SMCError::privilegedRequired();
    rig.writer.status = PrivilegedWriteMode::unauthorized; // and no route appears later
    rig.engine->setManualRPM(0, 3500);
    EXPECT_FALSE(rig.engine->isAuthorized());
    EXPECT_TRUE(rig.engine->sudoFallbackConfirmedUnavailable());
    EXPECT_EQ(rig.engine->lastErrorMessage(), EngineText::authorizationRequired);
    rig.engine->clearError();
    // After the error is cleared, a telemetry tick neither writes nor raises the message again.
    // Only a manual choice by the user brings the message back, and it still writes nothing.
    const auto calls = rig.writer.calls.size();
    rig.engine->telemetryTick();
    EXPECT_EQ(rig.writer.calls.size(), calls); // nothing written
    EXPECT_EQ(rig.engine->lastErrorMessage(), std::nullopt);
    rig.engine->setManualRPM(0, 3600); // a user's manual choice says why again
    EXPECT_EQ(rig.writer.calls.size(), calls);
    EXPECT_EQ(rig.engine->lastErrorMessage(), EngineText::authorizationRequired);
}

// The table fixes which errors count as a missing authorization and which keep their own text.
// Privilege errors and the two platform texts listed map to the authorization message. "Password
// prompt" passes through unchanged. A writeFailed is prefixed "Failed to write SMC key: " even
// when its text mentions a password.
TEST(FanWritePipeline, ErrorMapping) {
    struct Case {
        SMCError error;
        bool authorization;
        std::string message;
    };
    const Case cases[] = {
        {SMCError::privilegedRequired(), true, EngineText::authorizationRequired},
        {SMCError::platform("sudo: a password is required"), true,
         EngineText::authorizationRequired},
        {SMCError::platform("missing privilege"), true, EngineText::authorizationRequired},
        {SMCError::platform("Password prompt"), false, "Password prompt"},
        {SMCError::writeFailed("Invalid fan index or RPM value"), false,
         "Failed to write SMC key: Invalid fan index or RPM value"},
        {SMCError::writeFailed("no password here"), false,
         "Failed to write SMC key: no password here"},
    };
    // A fresh rig per case, so one case's authorization state cannot leak into the next.
    for (const auto& c : cases) {
        Rig rig;
        rig.engine->handleWriteError(c.error);
        EXPECT_EQ(rig.engine->sudoFallbackConfirmedUnavailable(), c.authorization) << c.message;
        EXPECT_EQ(rig.engine->isAuthorized(), !c.authorization) << c.message;
        EXPECT_EQ(rig.engine->lastErrorMessage(), c.message);
    }
}

// A second request while the first is parked does not reach the writer. A granted request rewrites
// the fan's current state even though 3000 was already written, which the skip rule would
// otherwise prevent.
TEST(EngineAuthorization, OneRequestAtATimeAndEveryFanWrittenAgain) {
    PipelineRig rig;
    rig.writer.hold = true;
    rig.engine->requestAuthorization();
    rig.engine->requestAuthorization();
    EXPECT_EQ(rig.writer.authorizations, 1);
    EXPECT_TRUE(rig.engine->isAuthorizing());
    rig.writer.hold = false;
    const auto before = writes(rig.writer, "rpm 0 3000");
    auto done = rig.writer.parked.front();
    // Clearing the parked list drops anything else queued, so only this completion runs.
    rig.writer.parked.clear();
    done(std::nullopt);
    EXPECT_FALSE(rig.engine->isAuthorizing());
    EXPECT_EQ(writes(rig.writer, "rpm 0 3000"), before + 1); // the same state, written again

    // A refused prompt is a writeFailed error, so it is reported with the SMC write prefix rather
    // than as an authorization message.
    Rig refused;
    refused.writer.outcome = SMCError::writeFailed("The administrator prompt was dismissed.");
    refused.engine->requestAuthorization();
    EXPECT_EQ(refused.engine->lastErrorMessage(),
              "Failed to write SMC key: The administrator prompt was dismissed.");
}

// In the rig named simulated, the toggle changes the battery state and the simulation model
// without any writer call.
TEST(EngineLowPowerMode, SimulationHardwareAndFailure) {
    Rig simulated(0);
    simulated.engine->toggleLowPowerMode();
    EXPECT_TRUE(simulated.engine->batteryState().isLowPowerMode);
    EXPECT_EQ(simulated.writer.lowPowerCalls, 0);
    EXPECT_TRUE(simulated.sim->model().lowPowerMode);

    // A failed switch puts the shown state back to off, ends the toggling flag and reports the
    // error with the write prefix.
    Rig failing;
    failing.writer.outcome = SMCError::writeFailed("no profile");
    failing.engine->setLowPowerMode(true);
    EXPECT_FALSE(failing.engine->batteryState().isLowPowerMode); // put back
    EXPECT_FALSE(failing.engine->isTogglingLowPowerMode());
    EXPECT_EQ(failing.engine->lastErrorMessage(), "Failed to write SMC key: no profile");

    // The state shown follows the system's later report, even after the engine's own successful
    // switch.
    Rig working;
    working.systemLowPower = true;
    working.engine->setLowPowerMode(true);
    EXPECT_TRUE(working.engine->batteryState().isLowPowerMode);
    working.powerState(false); // the system says otherwise later
    EXPECT_FALSE(working.engine->batteryState().isLowPowerMode);
}

// Availability is asked again when the popover becomes visible. With nothing to switch,
// setLowPowerMode neither calls the writer nor reports an error.
TEST(EngineLowPowerMode, NothingToSwitchIsSaidNotTried) {
    Rig none;
    none.lowPowerAvailable = false;
    none.engine->setPopoverVisible(true); // a shown window asks again
    EXPECT_FALSE(none.engine->isLowPowerModeAvailable());
    none.engine->setLowPowerMode(true);
    EXPECT_EQ(none.writer.lowPowerCalls, 0);
    EXPECT_FALSE(none.engine->batteryState().isLowPowerMode);
    EXPECT_EQ(none.engine->lastErrorMessage(), std::nullopt) << "no failure to report";
    // Simulation mode always reports Low Power Mode available; leaving it brings back the hardware
    // answer last received.
    none.engine->toggleSimulationMode();
    EXPECT_TRUE(none.engine->isLowPowerModeAvailable()) << "the simulation switches its own";
    none.engine->toggleSimulationMode();
    EXPECT_FALSE(none.engine->isLowPowerModeAvailable());
    // A profile daemon that appears is not noticed while the popover is hidden; showing the
    // popover again asks and finds it.
    none.lowPowerAvailable = true; // a profile daemon started meanwhile
    none.engine->setPopoverVisible(false);
    EXPECT_FALSE(none.engine->isLowPowerModeAvailable()) << "not asked while nothing shows it";
    none.engine->setPopoverVisible(true);
    EXPECT_TRUE(none.engine->isLowPowerModeAvailable());
}

// Leaving hardware restores every fan to automatic once, and the record of written state is
// emptied. Returning reports privilegedHelper, the status this rig's writer gives.
TEST(EngineSimulationSwitch, LeavingHardwareHandsTheFansBack) {
    PipelineRig rig;
    rig.engine->toggleSimulationMode();
    EXPECT_EQ(rig.writer.restores, 1);
    EXPECT_TRUE(rig.engine->isSimulatedMode());
    EXPECT_EQ(rig.engine->privilegeStatus(), PrivilegedWriteMode::simulationOnly);
    EXPECT_TRUE(rig.engine->lastWrittenState().empty());
    rig.engine->toggleSimulationMode();
    EXPECT_FALSE(rig.engine->isSimulatedMode());
    EXPECT_EQ(rig.engine->privilegeStatus(), PrivilegedWriteMode::privilegedHelper);
}

// A second termination does not restore again, and telemetry stops after the first.
TEST(EngineTermination, OnceAndOnlyWithFans) {
    Rig rig;
    rig.engine->handleTermination();
    rig.engine->handleTermination();
    EXPECT_EQ(rig.writer.syncRestores, 1);
    EXPECT_FALSE(rig.engine->isTelemetryActive());
    // The rig built with 0, which this test treats as fanless, restores nothing on termination.
    Rig fanless(0);
    fanless.engine->handleTermination();
    EXPECT_EQ(fanless.writer.syncRestores, 0);
}

// Each tick advances 4 s, past the 3 s wait, so every tick can both judge and rewrite fan 0.
TEST(FanWritePipeline, AFanAnotherProgramKeepsChangingIsLeftToItUntilAPresetIsChosen) {
    PipelineRig rig;
    // Each tick: the fan as the hardware now shows it, polled, then the rules evaluated.
    auto tick = [&](double mode, double target) {
        rig.set("F0Md", mode);
        rig.set("F0Tg", target);
        rig.clock += 4s;
        rig.engine->pollTelemetry(true);
        rig.engine->evaluatePresetRules(false);
    };
    // The first tick matches the write, so nothing is sent. The second shows the fan switched to
    // automatic, so it is written once more.
    tick(1, 3000); // our write took
    tick(0, 3000); // switched back by someone else: written again
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 1);
    // The target then changes from 3000 to 1500. This is the second change after the engine set
    // the fan, and it marks the fan as held by another program.
    tick(1, 3000);
    tick(1, 1500); // and changed again
    EXPECT_EQ(rig.engine->lastErrorMessage(),
              "Another program is also controlling Left Fan (CPU): it changed the fan twice after "
              "Ventoral set it. Ventoral has stopped writing it; choose a preset to take it back.");
    // The message is also handed to the rig's contested list, which the report reads.
    const auto said = rig.engine->lastErrorMessage();
    EXPECT_EQ(rig.contestedFans, std::vector<std::string>{*said}); // for the report to show
    // On the next tick fan 1 is still written, while fan 0 is skipped even though it reads
    // automatic at 0. The contested message survives that tick.
    const int fanOne = writes(rig.writer, "rpm 1");
    tick(0, 0);
    EXPECT_EQ(writes(rig.writer, "rpm 1"), fanOne + 1); // fan 1, not left to anyone, is written
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 1);          // left alone
    EXPECT_EQ(rig.engine->lastErrorMessage(), said);    // and still said, whatever else
    // Choosing a preset takes fan 0 back. It writes fan 0 again and clears both the message and
    // the contested list.
    rig.engine->selectPreset(Selection::manualFixed());
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 2); // taken back
    EXPECT_EQ(rig.engine->lastErrorMessage(), std::nullopt);
    EXPECT_TRUE(rig.contestedFans.empty());
}

// The machine's own policy runs fan 0; fan 1 is the firmware's.
struct PolicyRig : Rig {
    // Fan 0 is listed under the policy with a 2400 target, and fan 1 under the firmware.
    PolicyRig() {
        PolicyStatus status{true, "Balanced", "", {}};
        status.fans = {{0, "Fan 0", FanSource::policy, "Balanced", 2400.0f},
                       {1, "Fan 1", FanSource::firmware, "Balanced", std::nullopt}};
        writer.policy = status;
        set("F0Md", 1); // the policy holds it manual
        engine->refreshSystemPolicy(true);
        QCoreApplication::processEvents();
        engine->pollTelemetry(true);
        writer.calls.clear();
    }
};

// Under Automatic, fan 0 reads manual after 4 s, yet it gets no mode write and is not marked
// contested, because the policy is running it.
TEST(EngineSystemDefault, AutomaticLeavesTheSystemPolicysFansToIt) {
    PolicyRig rig;
    ASSERT_TRUE(rig.engine->systemPolicy());
    EXPECT_EQ(rig.engine->systemPolicy()->preset, "Balanced");
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::automatic));
    rig.clock += 4s;
    rig.engine->evaluatePresetRules(false);
    EXPECT_EQ(writes(rig.writer, "mode 0"), 0) << "fan 0 stays under the system policy";
    EXPECT_TRUE(rig.contestedFans.empty());
    // A preset of the user's takes it; Automatic then hands it back, though the daemon's last
    // word still has it under the policy.
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::max));
    // Max writes fan 0 once, so the session now holds it. Automatic then writes mode 0 0 to give
    // it back, even though the policy status still lists fan 0.
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 1);
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::automatic));
    EXPECT_EQ(writes(rig.writer, "mode 0 0"), 1);
}

// Turbo writes both fans (2 speed writes). Leaving them to the system default restores once after
// the event loop runs.
TEST(EngineSystemDefault, LeavingTheFansWritesNoneUntilAPresetIsChosen) {
    PolicyRig rig;
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::turbo));
    EXPECT_EQ(writes(rig.writer, "rpm"), 2);
    rig.writer.calls.clear();
    rig.engine->leaveFansToSystemDefault();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.writer.restores, 1);
    EXPECT_TRUE(rig.engine->fansLeftToSystemDefault());
    rig.clock += 4s;
    rig.engine->pollTelemetry(true);
    rig.engine->evaluatePresetRules(false);
    // Any manual choice ends the leaving, even one naming fan 5, which does not exist.
    rig.engine->setManualRPM(5, 2000); // no such fan: still a choice of the user's
    EXPECT_FALSE(rig.engine->fansLeftToSystemDefault());
    // While left to the default, evaluating the rules writes nothing. Selecting Max ends that and
    // writes both fans.
    rig.engine->leaveFansToSystemDefault();
    rig.writer.calls.clear();
    rig.engine->evaluatePresetRules(false);
    EXPECT_TRUE(rig.writer.calls.empty());
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::max));
    EXPECT_FALSE(rig.engine->fansLeftToSystemDefault());
    EXPECT_EQ(writes(rig.writer, "rpm"), 2);

    // The policy goes away: with nothing to leave them to, the fans are the session's again.
    rig.engine->leaveFansToSystemDefault();
    rig.writer.calls.clear();
    rig.writer.policy = PolicyStatus{};
    rig.engine->refreshSystemPolicy(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.engine->fansLeftToSystemDefault());
    EXPECT_EQ(writes(rig.writer, "rpm"), 2);
}

// The policy sent carries the active selection, the custom presets including the new curve, and
// per-fan assignments keyed by the fan index as text ("1").
TEST(EngineSystemDefault, MakingItTheDefaultSendsTheUsersSettings) {
    PolicyRig rig;
    const CustomCurvePreset curve = testCurve();
    rig.engine->saveCustomPreset(curve);
    rig.engine->selectPreset(Selection::custom(curve.id));
    rig.engine->setFanPreset(1, FanAssignment::manual(2500));
    rig.engine->makeSystemDefault();
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.writer.policiesSet.size(), 1u);
    const SystemPolicy& sent = rig.writer.policiesSet.front();
    EXPECT_EQ(sent.selection(), Selection::custom(curve.id));
    EXPECT_TRUE(std::any_of(sent.customPresets.begin(), sent.customPresets.end(),
                            [&](const CustomCurvePreset& p) { return p.id == curve.id; }));
    EXPECT_EQ(sent.fanPresets, (FanAssignments{{"1", FanAssignment::manual(2500)}}));
    // What the daemon will accept: the same document read back.
    EXPECT_EQ(readSystemPolicy(toJson(sent).dump()).policy, sent);
    EXPECT_FALSE(rig.engine->lastErrorMessage());

    // A refused policy write is reported as the last error, with its own text kept in the message.
    rig.writer.policyOutcome = SMCError::writeFailed(
        "Not authorized to set the system's fan policy: that needs an administrator's password");
    rig.engine->makeSystemDefault();
    QCoreApplication::processEvents();
    ASSERT_TRUE(rig.engine->lastErrorMessage());
    EXPECT_NE(rig.engine->lastErrorMessage()->find("Not authorized to set the system's fan policy"),
              std::string::npos);
}

// A stored manual-speeds document that cannot be used is kept aside under a suffixed name. The
// message names that file and says the defaults are used.
TEST(EnginePresets, AStoredDocumentThatCannotBeUsedIsTold) {
    Rig rig;
    EXPECT_EQ(rig.engine->lastErrorMessage(), std::nullopt);
    rig.store->makeUnusable(FanPresetManager::manualRPMKey, "is not a regular file");
    rig.engine->loadPresets();
    EXPECT_EQ(rig.engine->lastErrorMessage(),
              "Your saved manual fan speeds could not be used (is not a regular file). The file "
              "was kept as com.tesvane.manualRPM.v1.unusable-1; the defaults are used instead.");
}

} // namespace
} // namespace ventoral

namespace ventoral {
namespace {

using namespace testing;

// Max is selected first so every fan has a preset to go back to. The log is cleared so only
// calibration and later writes count.
TEST(FanCalibration, FollowedToItsEndWithItsFanLeftToIt) {
    Rig rig;
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::max));
    rig.writer.calls.clear();

    rig.engine->calibrateFan(0);
    // A request while one calibration runs is ignored; only fan 0 is sent.
    rig.engine->calibrateFan(1); // one at a time
    EXPECT_EQ(rig.writer.calls, std::vector<std::string>{"calibrate 0"});
    // The status reads fan 0, running, progress 0 and no text. Each progress callback replaces the
    // fraction and the text.
    EXPECT_EQ(rig.engine->calibration(), (FanCalibrationStatus{0, true, 0, ""}));

    rig.writer.calibrationProgress(0.5, "duty 128: 900 RPM");
    EXPECT_EQ(rig.engine->calibration(), (FanCalibrationStatus{0, true, 0.5, "duty 128: 900 RPM"}));

    // The preset goes on for the other fan only.
    rig.writer.calls.clear();
    // The fan under calibration is left to it: speed choices for fan 0 are not written, while fan
    // 1's are.
    rig.engine->setManualRPM(0, 2500);
    rig.engine->setManualRPM(1, 2500);
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 0);
    EXPECT_GE(writes(rig.writer, "rpm 1"), 1);

    // A successful end stops the run with progress 1 and marks it succeeded. Fan 0 is then written
    // once, back under the preset.
    rig.writer.calibrationDone({true, "Fan 0: 400 to 1800 RPM"});
    EXPECT_EQ(rig.engine->calibration(),
              (FanCalibrationStatus{0, false, 1, "Fan 0: 400 to 1800 RPM", true}));
    EXPECT_EQ(writes(rig.writer, "rpm 0"), 1); // the fan is the preset's again
    EXPECT_FALSE(rig.engine->lastErrorMessage());

    // A failed calibration reports its text as the last error.
    rig.engine->calibrateFan(1);
    rig.writer.calibrationDone({false, "Fan 1: calibration stopped: the CPU reached 86 °C."});
    EXPECT_EQ(rig.engine->calibration().succeeded, false);
    EXPECT_EQ(rig.engine->lastErrorMessage(),
              std::optional<std::string>("Fan 1: calibration stopped: the CPU reached 86 °C."));
}

// The rig built with 0 sends no calibration request and leaves the status at its default.
TEST(FanCalibration, NothingToMeasureWithoutFans) {
    Rig rig(0);
    rig.engine->calibrateFan(0);
    EXPECT_TRUE(rig.writer.calls.empty());
    EXPECT_EQ(rig.engine->calibration(), FanCalibrationStatus{});
}

} // namespace
} // namespace ventoral

namespace ventoral {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Builds a curve from 0 % at 40 °C to 100 % at 80 °C, driven by the hottest of the given channels.
// For example, 41 °C is (41 − 40) / (80 − 40) = 2.5 % of the way up.
CustomCurvePreset curveOn(std::vector<CurveChannel> channels) {
    CustomCurvePreset curve(Uuid::random(), "Case", TargetSensorBinding::cpuAverage,
                            {{Uuid::random(), 40, 0}, {Uuid::random(), 80, 100}}, true);
    curve.source = {std::move(channels), SensorMix::hottest};
    return curve;
}

// One second of telemetry, then the event loop runs so that write completions are delivered before
// the test checks anything.
void tick(Rig& rig) {
    rig.clock += 1s;
    rig.engine->telemetryTick();
    QCoreApplication::processEvents(); // the writes' completions
}

// A reading of 200 counts as no reading. The fans following "Case" go to 6000 RPM, and the message
// names the lost sensor and the curve.
TEST(EngineFanPresets, ALostSensorIsSaidWhileItLastsAndUnsaidWhenItReturns) {
    Rig rig;
    const CustomCurvePreset curve = curveOn({{"smc_TC0P", "CPU Proximity"}});
    rig.engine->saveCustomPreset(curve);
    rig.engine->selectPreset(ActivePresetSelection::custom(curve.id));
    tick(rig);
    EXPECT_EQ(rig.engine->lastErrorMessage(), std::nullopt);
    const float onTheCurve = rig.engine->manualRPM().at(0);
    EXPECT_LT(onTheCurve, 6000);

    rig.set("TC0P", 200); // no reading worth the name
    tick(rig);
    const std::string gone = "No reading from CPU Proximity: the fans following \"Case\" run at "
                             "full speed until it returns.";
    EXPECT_EQ(rig.engine->lastErrorMessage(), gone);
    EXPECT_EQ(rig.engine->manualRPM().at(0), 6000);
    // The message is still shown after the full-speed writes have completed, for as long as the
    // sensor stays lost.
    tick(rig); // its writes completed meanwhile: still said
    EXPECT_EQ(rig.engine->lastErrorMessage(), gone);

    // A valid reading clears the message and returns fan 0 to the same speed it had on the curve
    // before.
    rig.set("TC0P", 61.6);
    tick(rig);
    EXPECT_EQ(rig.engine->lastErrorMessage(), std::nullopt);
    EXPECT_EQ(rig.engine->manualRPM().at(0), onTheCurve);
}

// The key is set on the transport but left out of the summary poll. The curve must read it itself
// when selected, or it would have no reading and run the fan at full speed.
TEST(EngineFanPresets, ACurveOnAChannelTheLastPollSkippedReadsItBeforeItDecides) {
    Rig rig;
    rig.transport->setKey("Tm0P", number("flt ", 41));
    tick(rig); // nothing shown: the poll reads the summary channels only
    ASSERT_TRUE(std::none_of(rig.engine->latestSnapshot()->sensors.begin(),
                             rig.engine->latestSnapshot()->sensors.end(),
                             [](const ThermalSensor& s) { return s.id == "smc_Tm0P"; }));
    const CustomCurvePreset curve = curveOn({{"smc_Tm0P", "Memory Proximity"}});
    rig.engine->saveCustomPreset(curve);
    rig.engine->selectPreset(ActivePresetSelection::custom(curve.id));
    EXPECT_EQ(rig.engine->lastErrorMessage(), std::nullopt);
    EXPECT_EQ(rig.engine->manualRPM().at(0), 1320) << "41 °C: 2.5 % up the curve, not full speed";
}

// On linked sliders, one speed sets every fan. The stored value is read back rather than assumed
// to be 1900.
TEST(EngineFanPresets, AFanOfItsOwnMovesAloneAndKeepsItsFixedSpeed) {
    Rig rig;                                 // linked sliders
    rig.engine->setManualRPM(1, 900 + 1000); // every fan under fixed speeds
    const float fixedSpeed = rig.engine->manualRPM().at(1);
    rig.engine->setFanPreset(
        1, FanAssignment{ActivePresetSelection::builtin(BuiltinPresetType::max), 0});
    tick(rig);
    EXPECT_EQ(rig.engine->manualRPM().at(1), 5000) << "its slider shows its own preset";

    // The linked slider moves fan 0, not the fan of its own; what is stored for it stays.
    rig.engine->setManualRPM(0, 3000);
    EXPECT_EQ(rig.engine->fanAssignment(1)->selection,
              ActivePresetSelection::builtin(BuiltinPresetType::max));
    EXPECT_EQ(rig.presets->savedManualRPM().at(1), fixedSpeed);

    // Its own slider makes a manual speed of its own; the selection stays.
    rig.engine->setManualRPM(1, 2500);
    EXPECT_EQ(rig.engine->fanAssignment(1), FanAssignment::manual(2500));
    EXPECT_EQ(rig.engine->activeSelection(), ActivePresetSelection::manualFixed());

    // Following the fixed speeds again, it takes the one it had there.
    rig.engine->setFanPreset(1, std::nullopt);
    EXPECT_EQ(rig.engine->manualRPM().at(1), fixedSpeed);
}

// At 97 °C the watchdog trips. It drops every per-fan assignment except fan 0's Automatic, and the
// stored document keeps only that one.
TEST(EngineFanPresets, TheWatchdogTakesBackFansOfTheirOwnToo) {
    Rig rig;
    const auto automatic = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
    rig.engine->setFanPreset(0, FanAssignment{automatic, 0});
    rig.engine->setFanPreset(
        1, FanAssignment{ActivePresetSelection::builtin(BuiltinPresetType::silent), 0});
    tick(rig);
    EXPECT_FALSE(rig.engine->isSafetyTripped()) << "61 °C";
    rig.set("TC0P", 97);
    tick(rig);
    EXPECT_TRUE(rig.engine->isSafetyTripped());
    EXPECT_EQ(rig.engine->fanAssignments(), (FanAssignments{{"0", FanAssignment{automatic, 0}}}));
    EXPECT_EQ(rig.store->data(FanPresetManager::fanPresetsKey),
              R"j({"0":{"builtin":{"_0":"Auto (System)"}}})j");
}

} // namespace
} // namespace ventoral

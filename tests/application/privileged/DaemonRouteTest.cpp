/*
 * Runs the privileged writer against the real helper daemon on a private system bus, over a fake
 * nct6775 board. The tests check that writes go over the bus, falling back to a helper process
 * when the daemon refuses or is gone. They also check that only this process's hand-backs reach
 * its listener and that low-power mode through a profile daemon needs no elevation. A calibration
 * must report on the main thread and end when the fans are reset. The fixture skips without root,
 * and it sets up the environment and the board before starting the daemon.
 */
#include "application/privileged/PrivilegedSMCWriter.h"
#include "helper/dbus/SMCHelperClient.h"
#include "tests/application/privileged/WriterRig.h"

#include <gtest/gtest.h>

namespace ventoral {

// Lets gtest print a DaemonHandBack in failure messages. It sits in the type's own namespace,
// outside the anonymous one, so argument-dependent lookup finds it.
void PrintTo(const DaemonHandBack& handBack, std::ostream* out) {
    *out << handBack.reason << " " << ::testing::PrintToString(handBack.fans);
}

namespace {

using namespace testing;

// The bus routes, against the real helper daemon on a private bus.
class DaemonRoute : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "files owned by root need root";
        }
        ASSERT_TRUE(bus.isUp());
        // Set before the daemon and the writer start, so both reach the private bus instead of the
        // machine's.
        systemBus.emplace("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
        nct6775Desktop(rig.machine);
        rig.busAddress = bus.address();
        daemon = bus.startHelperDaemon(VENTORAL_HELPER_PATH, rig.machine.root());
        ASSERT_TRUE(daemon);
    }
    // Every write must complete exactly once, on the calling thread, after rig.wait has pumped the
    // loop.
    Outcome write(std::function<void(PrivilegedSMCWriter&, WriteCompletion)> call) {
        Outcome o;
        call(*rig.writer(), o.completion());
        rig.wait(o);
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(o.thread, std::this_thread::get_id());
        return o;
    }

    PrivateBus bus;
    std::optional<ScopedEnvironmentVariable> systemBus;
    Rig rig;
    std::unique_ptr<BackgroundProcess> daemon;
    const std::string board = "devices/platform/nct6775.656/hwmon/hwmon2/";
};

TEST_F(DaemonRoute, WritesGoOverTheBusAndFallBackWhenItFails) {
    // A root-owned helper that is not set-user-id, with its unit enabled. The mode tests map this
    // layout to the daemon route.
    rig.installed(false, "enabled");
    auto rpm = write([](auto& w, auto c) { w.setFanRPM(1, 1400, c); });
    EXPECT_EQ(describe(rpm.result), "success");
    EXPECT_EQ(rig.machine.read(board + "pwm1_enable"), "1");
    // An empty helper log shows the write went over the bus.
    EXPECT_EQ(rig.log(), ""); // no helper process ran

    // Refused, with no set-user-id helper to fall back on: the daemon's own text.
    auto refused = write([](auto& w, auto c) { w.setFanRPM(15, 1800, c); });
    // Fan 15 is refused by the daemon, and with no set-user-id helper its text reaches the
    // completion unchanged.
    EXPECT_EQ(describe(refused.result), "Direct SMC write failed for fan 15");

    auto reset = write([](auto& w, auto c) { w.restoreAllFansToAuto(c); });
    EXPECT_EQ(describe(reset.result), "success");
    // The reset returns fan 1's enable file to "5".
    EXPECT_EQ(rig.machine.read(board + "pwm1_enable"), "5");

    // The daemon goes away: that write falls back to the helper, and so does the next, which
    // does not try the bus at all.
    daemon->stop(SIGTERM);
    auto gone = write([](auto& w, auto c) { w.setFanMode(2, FanMode::manual, c); });
    EXPECT_EQ(describe(gone.result), "success");
    EXPECT_TRUE(rig.writer()->daemonUnavailableForSession());
    auto next = write([](auto& w, auto c) { w.setFanMode(2, FanMode::automatic, c); });
    // The fallback helper's log records manual as 1 and automatic as 0.
    EXPECT_EQ(rig.log(), "set-mode 2 1\nset-mode 2 0\n");

    // A successful authorization makes the bus worth trying again.
    ::unlink(rig.writer()->localBinPath().c_str());
    ::unlink(rig.writer()->helperInstalledPath().c_str());
    rig.helper(rig.buildHelper(), 0755);
    Outcome authorized;
    rig.writer()->authorize(authorized.completion());
    rig.wait(authorized);
    EXPECT_FALSE(rig.writer()->daemonUnavailableForSession());
}

TEST_F(DaemonRoute, ARefusalFallsBackToASetuidHelper) {
    rig.installed(true, "enabled");
    auto refused = write([](auto& w, auto c) { w.setFanRPM(15, 1800, c); });
    EXPECT_EQ(describe(refused.result), "success");
    // The set-user-id helper receives the refused write, with the speed written with one decimal.
    EXPECT_EQ(rig.log(), "set-rpm 15 1800.0\n");
}

TEST_F(DaemonRoute, OnlyTheDaemonsHandBacksOfThisProcesssFansAreTold) {
    rig.installed(false, "enabled");
    std::mutex mutex;
    std::vector<DaemonHandBack> told;
    rig.writer()->onDaemonHandBacks([&](const DaemonHandBack& handBack) {
        std::lock_guard guard(mutex);
        told.push_back(handBack);
    });
    auto heard = [&] {
        std::lock_guard guard(mutex);
        return told;
    };
    // Taking fan 1 first is what makes the later stop a hand-back for this process.
    EXPECT_EQ(describe(write([](auto& w, auto c) { w.setFanRPM(1, 1400, c); }).result), "success");
    {
        // Another client holds a fan and leaves: the daemon tells its hand-back to the bus.
        auto other = sdbus::createSystemBusConnection();
        SMCHelperClient client(*other);
        ASSERT_EQ(client.SetFanMode(2, 1), (std::tuple<bool, std::string>(true, "")));
    }
    ASSERT_TRUE(waitUntil([&] { return rig.machine.read(board + "pwm2_enable") == "5"; }, 5));
    // Ours comes after the other's, from the same sender: by then that one was heard too.
    daemon->stop(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return !heard().empty(); }, 5));
    // Fan 2's hand-back from the other client is filtered out. Only "stop" with fan 1 is told.
    EXPECT_EQ(heard(), (std::vector<DaemonHandBack>{{"stop", {1}}}));
}

TEST_F(DaemonRoute, LowPowerModeThroughTheProfileDaemonNeedsNoElevation) {
    FakeProfileDaemon profiles("org.freedesktop.UPower.PowerProfiles",
                               "/org/freedesktop/UPower/PowerProfiles",
                               FakeProfileDaemon::Behaviour::obey);
    // With the profile daemon obeying, the mode is set through it, and the rig records no elevated
    // command.
    auto on = write([](auto& w, auto c) { w.setLowPowerMode(true, c); });
    EXPECT_EQ(describe(on.result), "success");
    EXPECT_EQ(profiles.active(), "power-saver");
    EXPECT_TRUE(rig.elevated.empty());
}

} // namespace
} // namespace ventoral

namespace ventoral {
namespace {

using namespace testing;

// A calibration's reports as the writer gives them, on the test's main thread.
struct CalibrationReports {
    std::vector<std::string> progress;
    std::optional<FanCalibrationOutcome> outcome;
    std::thread::id thread;
    // Each progress report becomes the rounded percentage and the message, so 0.0 with "Starting"
    // is stored as "0 Starting". `thread` keeps the thread of the latest report.
    CalibrationProgress onProgress() {
        return [this](double fraction, const std::string& message) {
            thread = std::this_thread::get_id();
            progress.push_back(std::to_string(std::lround(fraction * 100)) + " " + message);
        };
    }
    CalibrationCompletion onEnd() {
        return [this](const FanCalibrationOutcome& o) { outcome = o; };
    }
};

TEST_F(DaemonRoute, ACalibrationOverTheBusReportsAsItGoesAndEndsWithTheReset) {
    rig.installed(false, "enabled");
    CalibrationReports driverKnows;
    // Fan 0 is the amdgpu fan, whose driver gives its limits, so the calibration ends at once
    // without success.
    rig.writer()->calibrateFan(0, driverKnows.onProgress(), driverKnows.onEnd());
    ASSERT_TRUE(rig.main.pumpUntil([&] { return driverKnows.outcome.has_value(); }));
    EXPECT_EQ(*driverKnows.outcome,
              (FanCalibrationOutcome{
                  false, "GPU Fan (amdgpu) needs no calibration: its driver gives its limits"}));

    CalibrationReports board2, second;
    rig.writer()->calibrateFan(2, board2.onProgress(), board2.onEnd());
    ASSERT_TRUE(rig.main.pumpUntil([&] { return board2.progress.size() >= 2; }));
    EXPECT_EQ(board2.progress[0], "0 Starting");
    EXPECT_EQ(board2.progress[1], "0 full duty");
    EXPECT_EQ(board2.thread, std::this_thread::get_id());
    // While fan 2's calibration runs, a second request ends at once with a refusal instead of
    // queueing.
    rig.writer()->calibrateFan(1, second.onProgress(), second.onEnd());
    ASSERT_TRUE(rig.main.pumpUntil([&] { return second.outcome.has_value(); }));
    EXPECT_EQ(second.outcome->message, "A fan is being calibrated already");

    Outcome reset;
    // The reset stops the running calibration. Its outcome says so, and fan 2 is left with the
    // values the reset wrote, without any helper process running.
    rig.writer()->restoreAllFansToAuto(reset.completion());
    ASSERT_TRUE(rig.main.pumpUntil([&] { return board2.outcome.has_value(); }));
    EXPECT_EQ(*board2.outcome,
              (FanCalibrationOutcome{false, "nct6775 Fan 2: calibration stopped: it was stopped "
                                            "before it finished."}));
    EXPECT_EQ(rig.machine.read(board + "pwm2_enable"), "5");
    EXPECT_EQ(rig.machine.read(board + "pwm2"), "92");
    EXPECT_EQ(rig.log(), ""); // no helper process ran
}

} // namespace
} // namespace ventoral

/*
 * Tests the privileged writer away from the daemon. It covers the texts for its modes and speeds,
 * how pkexec exit codes map to outcomes, and which install layout picks which route. It also
 * covers argument checks and the root route, helper commands run through a fake sudo, calibration,
 * the bounded synchronous reset, authorization, low-power mode and cached systemd queries. Each
 * case builds its own rig, whose writer reports through completions that run on the test's thread.
 * Cases that need root-owned or set-user-id files skip without root.
 */
#include "application/privileged/PrivilegedSMCWriter.h"

#include "tests/application/privileged/WriterRig.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

using namespace testing;

TEST(PrivilegedWriteMode, Texts) {
    for (Mode mode : allPrivilegedWriteModes) {
        // Each mode's raw text reads back as the same mode. Text no mode uses, like "Root", gives
        // nullopt.
        EXPECT_EQ(privilegedWriteModeFromRaw(rawValue(mode)), mode);
    }
    EXPECT_EQ(rawValue(Mode::unauthorized), "Authorization Required (Read-Only)");
    EXPECT_EQ(privilegedWriteModeFromRaw("Root"), std::nullopt);
}

TEST(PrivilegedSMCWriter, Texts) {
    // Speeds always keep at least one decimal (1800 gives "1800.0") and otherwise use the shortest
    // form (0.1 stays "0.1"). Negative values keep their sign.
    const std::pair<float, const char*> speeds[] = {
        {1800, "1800.0"}, {1800.5f, "1800.5"}, {0.1f, "0.1"}, {0, "0.0"}, {-3, "-3.0"}};
    for (auto [rpm, text] : speeds) {
        EXPECT_EQ(shortestSpeedText(rpm), text);
    }
    // A complete two-byte sequence is valid. A lead byte cut short, or a byte that can never occur
    // in UTF-8, is not.
    EXPECT_TRUE(isValidUTF8("caf\xC3\xA9"));
    EXPECT_FALSE(isValidUTF8("caf\xC3"));
    EXPECT_FALSE(isValidUTF8("\xFF"));
}

TEST(PrivilegedSMCWriter, PkexecOutcomes) {
    TemporaryFolder folder;
    const std::string pkexec = folder.path() + "/pkexec";
    struct Case {
        std::string body;
        ElevationOutcome::Kind kind;
        std::string message;
    };
    // The first script exits 3 if run through "/bin/sh -c" and otherwise executes its arguments.
    // Its success shows the command was run directly, with "it's; false" kept as one argument.
    // Exit 126 means a dismissed prompt. Exit 127 with text on stderr fails with that text. A bare
    // 127, or no pkexec at all, means unavailable.
    const Case cases[] = {
        // The program itself, no shell between.
        {"[ \"$1 $2\" = \"/bin/sh -c\" ] || exec \"$@\"\nexit 3\n",
         ElevationOutcome::Kind::succeeded, ""},
        {"exit 126\n", ElevationOutcome::Kind::failed, "The administrator prompt was dismissed."},
        {"echo 'Error executing command as another user: Not authorized' >&2; exit 127\n",
         ElevationOutcome::Kind::failed, "Error executing command as another user: Not authorized"},
        {"exit 127\n", ElevationOutcome::Kind::unavailable, ""},
    };
    for (const auto& c : cases) {
        writeScript(pkexec, c.body);
        auto outcome = runWithPkexec(pkexec, {"/bin/true", "it's; false"});
        EXPECT_EQ(outcome.kind, c.kind) << c.body;
        EXPECT_EQ(outcome.message, c.message) << c.body;
    }
    EXPECT_EQ(runWithPkexec(folder.path() + "/missing", {"/bin/true"}).kind,
              ElevationOutcome::Kind::unavailable);
}

TEST(PrivilegedSMCWriter, ModeDecision) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> layout;
        Mode mode;
    };
    const Case cases[] = {
        {"nothing installed", [](Rig&) {}, Mode::unauthorized},
        {"only a set-user-id helper", [](Rig& r) { r.helper(r.writer()->localBinPath(), 04755); },
         Mode::privilegedHelper},
        {"installed, unit not enabled", [](Rig& r) { r.installed(true, "disabled"); },
         Mode::privilegedHelper},
        {"installed and enabled", [](Rig& r) { r.installed(true, "enabled"); }, Mode::dbusDaemon},
        {"unit present, helper root's but not set-user-id",
         [](Rig& r) { r.installed(false, "disabled"); }, Mode::dbusDaemon},
        {"unit present, helper not root's",
         [](Rig& r) {
             r.installed(false, "enabled");
             // Giving both helper copies a non-root owner takes away every route, even with the
             // unit enabled.
             ASSERT_EQ(::chown(r.writer()->helperInstalledPath().c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chown(r.writer()->localBinPath().c_str(), 65534, 65534), 0);
         },
         Mode::unauthorized},
        {"a build helper only (runs through sudo)", [](Rig& r) { r.helper(r.buildHelper(), 0755); },
         Mode::unauthorized},
        // A package registers its daemon: no prompt at first use.
        {"a package, its unit enabled", [](Rig& r) { r.packaged(false, "enabled"); },
         Mode::dbusDaemon},
        {"a package, its unit disabled", [](Rig& r) { r.packaged(true, "disabled"); },
         Mode::privilegedHelper},
        {"a package beside a self-install whose unit is enabled",
         [](Rig& r) {
             r.installed(false, "enabled");
             r.packaged(false, "enabled");
         },
         Mode::dbusDaemon},
    };
    // The table is built before the root check, but no case runs without root.
    if (geteuid() != 0) {
        GTEST_SKIP() << "files owned by root need root";
    }
    for (const auto& c : cases) {
        Rig rig;
        c.layout(rig);
        EXPECT_EQ(rig.writer()->checkPrivilegeStatus(), c.mode) << c.name;
    }
    // The package's copies come first.
    Rig both;
    both.installed(true, "enabled");
    both.packaged(true, "enabled");
    EXPECT_EQ(both.writer()->helperLocator().helperToRun(),
              InstallLayout::packaged(both.prefix()).commandBinary());
    EXPECT_EQ(both.writer()->helperInstalledPath(),
              InstallLayout::packaged(both.prefix()).daemonBinary());
    // A rig built as user 0 writes directly, whatever is installed.
    Rig root(0);
    EXPECT_EQ(root.writer()->checkPrivilegeStatus(), Mode::directRoot);
}

TEST(PrivilegedSMCWriter, ArgumentErrorsAndTheRootRouteCompleteAtOnce) {
    Rig user;
    Outcome bad;
    // Fan 16, an RPM that is NaN and a fan index of -1 are all rejected before any work. The
    // completion runs once, on the caller's thread, before the call returns.
    user.writer()->setFanRPM(16, 2000, bad.completion());
    EXPECT_EQ(bad.calls, 1);
    EXPECT_EQ(bad.thread, std::this_thread::get_id());
    EXPECT_EQ(describe(bad.result), "Invalid fan index or RPM value");
    Outcome nan;
    user.writer()->setFanRPM(0, std::nanf(""), nan.completion());
    EXPECT_EQ(describe(nan.result), "Invalid fan index or RPM value");
    Outcome badMode;
    user.writer()->setFanMode(-1, FanMode::manual, badMode.completion());
    EXPECT_EQ(describe(badMode.result), "Invalid fan index");

    Rig root(0);
    Outcome write;
    root.writer()->setFanRPM(1, 2000, write.completion());
    EXPECT_EQ(write.calls, 1); // before the call returned
    // nullopt is the root route's success result.
    EXPECT_EQ(write.result, std::nullopt);
    EXPECT_EQ(root.smcWrites, (std::vector<std::string>{"F1Md", "FS! ", "F1Tg"}));
    root.smcWrites.clear();
    Outcome reset;
    root.writer()->restoreAllFansToAuto(reset.completion());
    EXPECT_EQ(reset.calls, 1);
    EXPECT_EQ(root.smcWrites, (std::vector<std::string>{"F0Md", "FS! ", "F1Md", "FS! ", "FS! "}));
    // Pumping the loop briefly afterwards shows the completion is not called a second time.
    root.main.pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(write.calls, 1); // and never again
}

TEST(PrivilegedSMCWriter, HelperCommands) {
    struct Case {
        const char* name;
        std::string then;
        bool needsPassword;
        std::string result;
    };
    // The helper's trimmed output line becomes the error. A silent exit reports its code. Exit 2,
    // and a sudo that wants a password, both give the root-privileges text.
    const Case cases[] = {
        {"success", "exit 0\n", false, "success"},
        {"usage line", "echo '  Usage: VentoralHelper set-rpm <index> <rpm>  '; exit 1\n", false,
         "Usage: VentoralHelper set-rpm <index> <rpm>"},
        {"silent failure", "exit 5\n", false, "Helper exit code: 5"},
        {"hardware refused", "exit 2\n", false,
         "Root privileges required to modify SMC fan registers"},
        {"sudo wants a password", "exit 0\n", true,
         "Root privileges required to modify SMC fan registers"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.helper(rig.buildHelper(), 0755, c.then);
        if (c.needsPassword) {
            // The marker file makes the rig's fake sudo ask for a password. Such cases do not
            // check the helper log.
            std::ofstream(rig.prefix() + "/sudo-needs-password");
        }
        Outcome o;
        rig.writer()->setFanRPM(1, 1800, o.completion());
        // Helper commands complete later, from the main loop, unlike argument errors and the root
        // route.
        EXPECT_EQ(o.calls, 0) << c.name; // later, on the main thread
        rig.wait(o);
        EXPECT_EQ(o.calls, 1) << c.name;
        EXPECT_EQ(o.thread, std::this_thread::get_id());
        EXPECT_EQ(describe(o.result), c.result) << c.name;
        if (!c.needsPassword) {
            EXPECT_EQ(rig.log(), "set-rpm 1 1800.0\n") << c.name;
        }
    }
    // A helper that is not set-user-id and no sudo to run it: nothing is started.
    Rig noSudo;
    noSudo.helper(noSudo.buildHelper(), 0755);
    ::unlink((noSudo.prefix() + "/usr/bin/sudo").c_str());
    Outcome refused;
    noSudo.writer()->setFanRPM(1, 1800, refused.completion());
    noSudo.wait(refused);
    EXPECT_EQ(describe(refused.result), "Root privileges required to modify SMC fan registers");
    EXPECT_EQ(noSudo.log(), "");

    Rig none;
    Outcome missing;
    // With nothing installed, the completion asks the user to authorize.
    none.writer()->restoreAllFansToAuto(missing.completion());
    none.wait(missing);
    EXPECT_EQ(describe(missing.result),
              "VentoralHelper binary not found. Please click 'Authorize Fan Control'.");
}

TEST(PrivilegedSMCWriter, CalibrationByTheHelperAndAsRoot) {
    struct Case {
        const char* name;
        std::string then;
        bool needsPassword;
        FanCalibrationOutcome outcome;
    };
    // On success, the helper's last output line becomes the outcome's message. On failure, its
    // stderr line does, or its exit code when silent. Progress holds two reports in every case,
    // the second being the helper's calibration notice.
    const Case cases[] = {
        {"measured",
         "echo 'Calibrating fan 2'; echo 'Fan 2 50%: duty 128: 900 RPM'; "
         "echo 'nct6775 Fan 2: 410 to 1850 RPM, from duty 72.'\n",
         false,
         {true, "nct6775 Fan 2: 410 to 1850 RPM, from duty 72."}},
        {"stopped",
         "echo 'nct6775 Fan 2: calibration stopped: the CPU reached 86 C.' >&2; exit 2\n",
         false,
         {false, "nct6775 Fan 2: calibration stopped: the CPU reached 86 C."}},
        {"silent failure", "exit 5\n", false, {false, "Helper exit code: 5"}},
        {"sudo wants a password",
         "exit 0\n",
         true,
         {false, "Root privileges required to modify SMC fan registers"}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.helper(rig.buildHelper(), 0755, c.then);
        if (c.needsPassword) {
            std::ofstream(rig.prefix() + "/sudo-needs-password");
        }
        std::vector<std::string> progress;
        std::optional<FanCalibrationOutcome> outcome;
        rig.writer()->calibrateFan(
            2, [&](double, const std::string& message) { progress.push_back(message); },
            [&](const FanCalibrationOutcome& o) { outcome = o; });
        ASSERT_TRUE(rig.main.pumpUntil([&] { return outcome.has_value(); })) << c.name;
        EXPECT_EQ(*outcome, c.outcome) << c.name;
        ASSERT_EQ(progress.size(), 2u) << c.name;
        EXPECT_EQ(progress[1], PrivilegedWriterText::calibrationByHelper) << c.name;
        if (!c.needsPassword) {
            EXPECT_EQ(rig.log(), "calibrate 2\n") << c.name;
        }
    }

    // As root the controller itself is asked; this one reports every fan's limits.
    Rig root(0);
    std::optional<FanCalibrationOutcome> outcome;
    // As root no helper runs. The controller is asked directly, and the log stays empty.
    root.writer()->calibrateFan(1, {}, [&](const FanCalibrationOutcome& o) { outcome = o; });
    ASSERT_TRUE(root.main.pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->message,
              "Fan 1 needs no calibration: this controller reports its own limits");
    EXPECT_EQ(root.log(), "");
}

TEST(PrivilegedSMCWriter, SynchronousReset) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a set-user-id fake needs root";
    }
    // Nothing can restore the fans: no waiting out the bound.
    Rig unauthorized;
    auto start = Clock::now();
    // With no way to reset the fans, the call returns without waiting out its 10-second bound.
    unauthorized.writer()->restoreAllFansToAutoSynchronously(10);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

    // A helper that hangs until the test releases it: the reset gives up at its bound.
    Rig hanging;
    const std::string release = hanging.prefix() + "/release";
    // The fake loops until the release file appears, or 600 times 0.05 s, about 30 s. Either way
    // it appends "released" to the log.
    hanging.helper(hanging.writer()->localBinPath(), 04755,
                   "i=0\nuntil [ -e '" + release + "' ] || [ $i -ge 600 ]; do\n  sleep 0.05\n" +
                       "  i=$((i + 1))\ndone\necho released >> '" + hanging.root_.path() +
                       "/helper.log'\n");
    start = Clock::now();
    hanging.writer()->restoreAllFansToAutoSynchronously(1.5);
    auto waited = Clock::now() - start;
    // The call returns near its 1.5-second bound, within 1.45 to 3 s, while the helper is still
    // running. The helper then finishes after the release on its own.
    EXPECT_GE(waited, std::chrono::milliseconds(1450));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
    std::ofstream(release).flush();
    EXPECT_TRUE(waitUntil([&] { return hanging.log() == "reset-auto\nreleased\n"; }, 10))
        << hanging.log();

    Rig quick;
    quick.helper(quick.writer()->localBinPath(), 04755);
    quick.writer()->restoreAllFansToAutoSynchronously(1.5);
    // A helper that returns at once leaves the single reset line in the log.
    EXPECT_EQ(quick.log(), "reset-auto\n");
}

TEST(PrivilegedSMCWriter, AuthorizationRunsTheHelperItselfAndMakesTheBusEligibleAgain) {
    Rig rig;
    rig.helper(rig.buildHelper(), 0755);
    Outcome o;
    rig.writer()->authorize(o.completion());
    rig.wait(o);
    EXPECT_EQ(describe(o.result), "success");
    ASSERT_EQ(rig.elevated.size(), 1u);
    // The helper's own path, the apostrophe in its folder's name included, and no shell.
    EXPECT_EQ(rig.elevated[0], (std::vector<std::string>{rig.buildHelper(), "install"}));
    auto run = runCommand(rig.elevated[0]);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(rig.log(), "install\n");
    EXPECT_NE(readFile(rig.prefix() + "/systemctl.log").find("enable --now com.tesvane.smchelper"),
              std::string::npos);

    struct Case {
        ElevationOutcome outcome;
        std::string result;
    };
    // A failure with a message passes that message on. A failure with none, or no elevation
    // available, gives the generic root-privileges text.
    const Case refusals[] = {
        {{ElevationOutcome::Kind::failed, "The administrator prompt was dismissed."},
         "The administrator prompt was dismissed."},
        {{ElevationOutcome::Kind::failed, ""},
         "Root privileges required to modify SMC fan registers"},
        {{ElevationOutcome::Kind::unavailable, ""},
         "Root privileges required to modify SMC fan registers"},
    };
    for (const auto& c : refusals) {
        Rig refused;
        refused.helper(refused.buildHelper(), 0755);
        refused.elevation = [&](const std::vector<std::string>&) { return c.outcome; };
        Outcome r;
        refused.writer()->authorize(r.completion());
        refused.wait(r);
        EXPECT_EQ(describe(r.result), c.result);
    }
    Rig nothing;
    Outcome n;
    nothing.writer()->authorize(n.completion());
    nothing.wait(n);
    // With no helper anywhere, authorization fails without asking.
    EXPECT_EQ(describe(n.result), "VentoralHelper executable could not be located.");
}

TEST(PrivilegedSMCWriter, AuthorizedMachinesAreNotAskedAgain) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a set-user-id fake needs root";
    }
    Rig rig;
    // A set-user-id helper with its unit enabled is already authorized, so authorize completes at
    // once and elevates nothing.
    rig.installed(true, "enabled");
    Outcome o;
    rig.writer()->authorize(o.completion());
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(rig.elevated.empty());
}

TEST(PrivilegedSMCWriter, LowPowerModeWithoutRightsAsksOnceForBoth) {
    Rig rig;
    rig.helper(rig.buildHelper(), 0755);
    Outcome o;
    rig.writer()->setLowPowerMode(true, o.completion());
    rig.wait(o);
    EXPECT_EQ(describe(o.result), "success");
    ASSERT_EQ(rig.elevated.size(), 1u);
    // Without rights, the install and the low-power write go into one elevated command, so the
    // user is asked only once.
    EXPECT_EQ(rig.elevated[0],
              (std::vector<std::string>{rig.buildHelper(), "install", "set-lpm", "1"}));

    Rig root(0);
    root.machine.write("firmware/acpi/platform_profile_choices", "low-power balanced");
    root.machine.write("firmware/acpi/platform_profile", "balanced");
    Outcome r;
    root.writer()->setLowPowerMode(true, r.completion());
    root.wait(r);
    EXPECT_EQ(describe(r.result), "success");
    // As root, the writer sets the platform profile directly, choosing "low-power" from the listed
    // choices.
    EXPECT_EQ(root.machine.read("firmware/acpi/platform_profile"), "low-power");
}

TEST(PrivilegedSMCWriter, RepeatedPrivilegeChecksAskSystemdOnce) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "files owned by root need root";
    }
    Rig rig;
    rig.installed(true, "disabled");
    // Five status checks and a write together leave a single is-enabled line in the systemctl log,
    // so the unit's state is asked once and then reused.
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_EQ(rig.writer()->checkPrivilegeStatus(), Mode::privilegedHelper);
    }
    Outcome o;
    rig.writer()->setFanMode(0, FanMode::automatic, o.completion());
    rig.wait(o);
    const std::string log = readFile(rig.prefix() + "/systemctl.log");
    EXPECT_EQ(log, "is-enabled com.tesvane.smchelper.service\n");
}

} // namespace
} // namespace ventoral

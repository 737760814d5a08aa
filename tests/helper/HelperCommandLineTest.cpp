/*
 * Checks the statuses, output and side effects of runHelperCommandLine for each command. It runs
 * over an emulated SMC with two fans and stub services that record what they were asked to do. The
 * run helper builds fresh services for every call, so cases share nothing except, in the thermal
 * hold test, a state folder on disk. A set-user-id run is mimicked by passing a real user other
 * than the effective root one, and user 4000 is the one whose authorization is refused. The index
 * and speed parsers are also checked on their own.
 */
#include "helper/cli/HelperCommandLine.h"

#include "platform/smc/EmulatedSmcTransport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <sstream>

namespace ventoral {
namespace {

using Key = EmulatedSmcTransport::Key;
using testing::TemporaryFolder;

// Encodes `value` in the width its type uses: 4 bytes for "flt ", 1 for "ui8 " and 2 for any
// other. For example, number("ui8 ", 2) is a one-byte 2.
Key number(const std::string& type, double value) {
    std::size_t size = type == "flt " ? 4 : type == "ui8 " ? 1 : 2;
    return {type, EmulatedSmcTransport::encodeNumber(value, type, size), true, true, 0};
}

// Collects what a run printed and what the stubs saw. lowPower stays empty unless set-lpm reached
// its stub, and metricsFolder holds the folder the daemon stub was given.
struct Run {
    int status;
    std::string out, err;
    std::optional<bool> lowPower;
    bool daemonStarted;
    int installs = 0;
    int uninstalls = 0;
    std::optional<std::string> metricsFolder;
};

// `ruid`: the real user of a set-user-id run; by default the effective one. `stateFolder`: where
// the backstop's holds are kept; `package`: the CPU package's reading.
Run run(std::vector<std::string> args, uid_t euid = 0, bool installSucceeds = true,
        std::optional<uid_t> ruid = std::nullopt, const std::string& stateFolder = "",
        double package = 60) {
    std::ostringstream out, err;
    ThermalHold hold(stateFolder);
    std::optional<bool> lowPower;
    bool daemon = false;
    int installs = 0, uninstalls = 0;
    std::optional<std::string> metricsFolder;
    HelperServices services{
        [euid, package] {
            return std::make_unique<DirectSMCOperator>(std::make_unique<EmulatedSmcTransport>(
                std::map<std::string, Key>{{"FNum", number("ui8 ", 2)},
                                           {"TC0P", number("flt ", package)},
                                           {"F0Md", number("ui8 ", 0)},
                                           {"F0Tg", number("flt ", 0)},
                                           {"F1Md", number("ui8 ", 0)}},
                euid == 0));
        },
        [&](bool enabled) {
            lowPower = enabled;
            return true;
        },
        [&] {
            ++installs;
            return installSucceeds;
        },
        [&](const std::function<void()>& handBackFans) {
            ++uninstalls;
            handBackFans();
            return installSucceeds;
        },
        [&](DirectSMCOperator&, const std::optional<std::string>& folder) {
            daemon = true;
            metricsFolder = folder;
            return 0;
        },
        [](DirectSMCOperator&) { return std::string("ventoral_fan_speed_rpm 1\n"); },
        euid,
        ruid.value_or(euid),
        hold,
        [ruid](const char*) { return !ruid || *ruid != 4000; }, // user 4000 is logged in remotely
        out,
        err,
    };
    int status = runHelperCommandLine(args, services);
    return {status, out.str(), err.str(), lowPower, daemon, installs, uninstalls, metricsFolder};
}

// Status 0 is success. Status 1 is a usage error, an unknown command or a status query by
// non-root. Status 2 is a well-formed write that is rejected: fan 16, an infinite, NaN or
// out-of-range speed, a fan without a target key, or a non-root caller. So "1e40" is refused with
// 2 rather than a usage error, while a twenty-digit index is a usage error. Spaces around an
// argument make it a usage error, and commands are matched by case.
TEST(HelperCommandLine, CommandsStatusesAndStreams) {
    const std::string rpmUsage = "Usage: VentoralHelper set-rpm <index> <rpm>\n";
    const std::string modeUsage = "Usage: VentoralHelper set-mode <index> <mode>\n";
    struct Case {
        std::vector<std::string> args;
        uid_t euid;
        int status;
        std::string out, err;
    };
    const std::vector<Case> cases{
        {{"ping"}, 501, 0, "PONG\n", ""},
        {{"status"}, 0, 0, "EUID: 0 | Root: true | Fans: 2\n", ""},
        {{"status"}, 501, 1, "EUID: 501 | Root: false | Fans: 2\n", ""},
        {{"set-rpm", "0", "2000"}, 0, 0, "", ""},
        {{"set-rpm", "+1", "1800.0"}, 0, 2, "", ""}, // fan 1 has no target key
        {{"set-rpm", "0", "2000"}, 501, 2, "", ""},
        {{"set-rpm", "16", "2000"}, 0, 2, "", ""},
        {{"set-rpm", "0", "inf"}, 0, 2, "", ""},
        {{"set-rpm", "0", "nan"}, 0, 2, "", ""},
        {{"set-rpm", "0", "1e40"}, 0, 2, "", ""},
        {{"set-rpm", "0"}, 0, 1, "", rpmUsage},
        {{"set-rpm", "zero", "2000"}, 0, 1, "", rpmUsage},
        {{"set-rpm", "0", "fast"}, 0, 1, "", rpmUsage},
        {{"set-rpm", " 0", "2000"}, 0, 1, "", rpmUsage},
        {{"set-rpm", "0", "2000 "}, 0, 1, "", rpmUsage},
        {{"set-rpm", "99999999999999999999", "2000"}, 0, 1, "", rpmUsage},
        {{"set-rpm", "+-1", "2000"}, 0, 1, "", rpmUsage},
        {{"set-mode", "1", "1"}, 0, 0, "", ""},
        {{"set-mode", "-1", "1"}, 0, 2, "", ""},
        {{"set-mode", "1", "x"}, 0, 1, "", modeUsage},
        {{"set-mode"}, 0, 1, "", modeUsage},
        {{"reset-auto"}, 0, 0, "", ""},
        {{"set-lpm"}, 0, 1, "", "Usage: VentoralHelper set-lpm <0|1>\n"},
        // Readings need no root.
        {{"metrics"}, 501, 0, "ventoral_fan_speed_rpm 1\n", ""},
        {{"metrics", "now"}, 0, 1, "", "Usage: VentoralHelper metrics\n"},
        {{"PING"}, 0, 1, "", "Unknown command: PING\n"},
        {{"--help"}, 0, 1, "", "Unknown command: --help\n"},
    };
    for (const auto& c : cases) {
        auto r = run(c.args, c.euid);
        // Joins up to the first three arguments to name the failing case.
        std::string label = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") +
                            (c.args.size() > 2 ? " " + c.args[2] : "");
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.out, c.out) << label;
        EXPECT_EQ(r.err, c.err) << label;
    }
}

// A real user of 1000 under an effective root stands for a set-user-id run.
TEST(HelperCommandLine, ASetUserIdRunGivesUpRootToReadMetricsAndServesNoDaemon) {
    auto daemon = run({}, 0, true, 1000);
    EXPECT_FALSE(daemon.daemonStarted);
    EXPECT_EQ(daemon.status, 1);
    EXPECT_EQ(daemon.err, "Error: the daemon may only be started by root, not through this "
                          "copy's set-user-id bit.\n");
    EXPECT_TRUE(run({}, 0).daemonStarted);

    // The in-process run cannot give up root: it says so and prints nothing.
    auto metrics = run({"metrics"}, 0, true, 1000);
    // Status 2 rather than 1, because the arguments themselves were fine.
    EXPECT_EQ(metrics.status, 2);
    EXPECT_EQ(metrics.out, "");
    EXPECT_EQ(metrics.err, "Error: metrics are read with your own rights, and root's could not "
                           "be given up.\n");
}

// Only "1" and "true" in any letter case turn low power on. Every other value, including "yes",
// "01" and the empty string, turns it off, and every value gives status 0.
TEST(HelperCommandLine, LowPowerModeValues) {
    const std::pair<const char*, bool> cases[] = {{"1", true},    {"TRUE", true}, {"On", true},
                                                  {"true", true}, {"yes", false}, {"0", false},
                                                  {"", false},    {"off", false}, {"01", false}};
    for (auto [value, enabled] : cases) {
        auto r = run({"set-lpm", value});
        EXPECT_EQ(r.status, 0) << value;
        EXPECT_EQ(r.lowPower, enabled) << value;
    }
}

// Without the flag the daemon gets no folder. The flag needs exactly one non-empty value;
// otherwise the run prints usage, returns 1 and starts no daemon.
TEST(HelperCommandLine, TheDaemonWritesMetricsWhereRootSays) {
    EXPECT_TRUE(run({}).daemonStarted);
    EXPECT_EQ(run({}).metricsFolder, std::nullopt);
    auto given = run({"--metrics-textfile-dir", "/srv/metrics"});
    EXPECT_TRUE(given.daemonStarted);
    EXPECT_EQ(given.metricsFolder, "/srv/metrics");
    const std::string usage = "Usage: VentoralHelper [--metrics-textfile-dir DIR]\n";
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--metrics-textfile-dir"},
                                               {"--metrics-textfile-dir", ""},
                                               {"--metrics-textfile-dir", "/a", "/b"}}) {
        auto r = run(args);
        EXPECT_FALSE(r.daemonStarted);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, usage);
    }
    // A set-user-id run would write as root wherever its user says.
    auto setuid = run({"--metrics-textfile-dir", "/etc"}, 0, true, 1000);
    // The refusal comes before the daemon would start.
    EXPECT_FALSE(setuid.daemonStarted);
    EXPECT_EQ(setuid.status, 1);
}

// The status of install and uninstall follows the stub's result. "install set-lpm v" sets low
// power only after a successful install. A malformed tail prints usage before install is tried, so
// the install count stays 0.
TEST(HelperCommandLine, NoArgumentRunsTheDaemonAndInstallReportsItsOutcome) {
    EXPECT_TRUE(run({}).daemonStarted);
    const std::string installUsage = "Usage: VentoralHelper install [set-lpm <0|1>]\n";
    struct Case {
        std::vector<std::string> args;
        bool succeeds;
        int status, installs, uninstalls;
        std::optional<bool> lowPower;
        std::string err;
    };
    const Case cases[] = {
        {{"install"}, true, 0, 1, 0, std::nullopt, ""},
        {{"install"}, false, 1, 1, 0, std::nullopt, ""},
        // Two steps in one elevated run; the second only after the first worked.
        {{"install", "set-lpm", "1"}, true, 0, 1, 0, true, ""},
        {{"install", "set-lpm", "0"}, true, 0, 1, 0, false, ""},
        {{"install", "set-lpm", "1"}, false, 1, 1, 0, std::nullopt, ""},
        {{"install", "set-rpm", "0"}, true, 1, 0, 0, std::nullopt, installUsage},
        {{"install", "set-lpm"}, true, 1, 0, 0, std::nullopt, installUsage},
        {{"install", "set-lpm", "1", "2"}, true, 1, 0, 0, std::nullopt, installUsage},
        {{"uninstall"}, true, 0, 0, 1, std::nullopt, ""},
        {{"uninstall"}, false, 1, 0, 1, std::nullopt, ""},
        {{"uninstall", "now"}, true, 1, 0, 0, std::nullopt, "Usage: VentoralHelper uninstall\n"},
    };
    for (const Case& c : cases) {
        auto r = run(c.args, 0, c.succeeds);
        const std::string name = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << name;
        EXPECT_EQ(r.installs, c.installs) << name;
        EXPECT_EQ(r.uninstalls, c.uninstalls) << name;
        EXPECT_EQ(r.lowPower, c.lowPower) << name;
        EXPECT_EQ(r.err, c.err) << name;
    }
}

// Both counts stay zero, so the refusal comes before either stub is called.
TEST(HelperCommandLine, ASetuidRunMayNotInstallOrUninstall) {
    for (const char* command : {"install", "uninstall"}) {
        auto r = run({command}, 0, true, 1000);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.installs + r.uninstalls, 0);
        EXPECT_EQ(r.err, std::string("Error: ") + command +
                             " must be run by root (for example through pkexec or sudo); "
                             "this copy's set-user-id bit does not allow it.\n");
    }
    EXPECT_EQ(run({"set-rpm", "0", "2000"}, 0, true, 1000).status, 0); // fan writes it may
}

// From user 4000, writes that would take a fan or switch the profile get status 1 and the refusal
// text. Handing fans back still passes, and low power is never set.
TEST(HelperCommandLine, ASetuidRunFromARemoteSessionMayOnlyHandBack) {
    const std::string fans = "Not authorized to control the fans: that needs an active local "
                             "session or an administrator's password\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"set-rpm", "0", "2000"}, 1, fans},
        {{"set-mode", "0", "1"}, 1, fans},
        {{"set-lpm", "1"},
         1,
         "Not authorized to switch the power profile: that needs an active local session or an "
         "administrator's password\n"},
        {{"set-mode", "0", "0"}, 0, ""},
        {{"reset-auto"}, 0, ""},
        {{"hand-back"}, 0, ""},
    };
    for (const auto& c : cases) {
        auto r = run(c.args, 0, true, 4000);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.lowPower, std::nullopt) << c.args[0];
    }
}

// Each run builds its own ThermalHold from the same folder, so each case finds what the one before
// it left on disk, and the case order matters. Fan 0 is held from the start. At 90, writes that
// would make it manual are refused. At 87.5, below the 88 in the message, the hold is lifted, and
// at 95 it stays lifted.
TEST(HelperCommandLine, TheBackstopsHoldRefusesManualWritesUntilTheCPUHasCooled) {
    TemporaryFolder state;
    ThermalHold(state.path()).hold({0});
    const std::string refusal =
        "Fan 0 stays under automatic control: the CPU reached 95\u00B0C while it was held "
        "manually. Manual control returns once the CPU is below 88\u00B0C.\n";
    struct Case {
        std::vector<std::string> args;
        double package;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"set-rpm", "0", "2000"}, 90, 1, refusal}, {{"set-mode", "0", "1"}, 90, 1, refusal},
        {{"set-mode", "0", "0"}, 90, 0, ""},     // back to automatic is always allowed
        {{"set-mode", "1", "1"}, 90, 0, ""},     // fan 1 was not handed back
        {{"set-rpm", "0", "2000"}, 87.5, 0, ""}, // cooled: the hold ends
        {{"set-rpm", "0", "2000"}, 95, 0, ""},   // and stays ended
    };
    for (const auto& c : cases) {
        auto r = run(c.args, 0, true, std::nullopt, state.path(), c.package);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << " at " << c.package;
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args[1] << " at " << c.package;
    }
}

// "-3" and "+15" parse with their signs, while an empty string, a lone sign and a decimal fail.
// The speed parser takes a sign and an exponent, and 1e-50, too small for a float, gives 0 rather
// than an error.
TEST(HelperCommandLine, ArgumentParsers) {
    EXPECT_EQ(parseIndexArgument("-3"), -3);
    EXPECT_EQ(parseIndexArgument("+15"), 15);
    EXPECT_FALSE(parseIndexArgument(""));
    EXPECT_FALSE(parseIndexArgument("+"));
    EXPECT_FALSE(parseIndexArgument("1.0"));
    EXPECT_EQ(parseSpeedArgument("1800.0"), 1800.0f);
    EXPECT_EQ(parseSpeedArgument("+2e3"), 2000.0f);
    EXPECT_EQ(parseSpeedArgument("1e-50"), 0.0f);
    EXPECT_FALSE(parseSpeedArgument(""));
    EXPECT_FALSE(parseSpeedArgument("+-5"));
    EXPECT_FALSE(parseSpeedArgument("12rpm"));
}

} // namespace
} // namespace ventoral

// The daemon alone, with no session and no application: it runs the system policy from its
// start to its stop, gives way to clients and takes their fans back, keeps the last valid
// policy when a bad one is written, sleeps and resumes, and lets only an administrator change
// the policy over the bus.
#include "core/helper/HelperProtocol.h"
#include "core/policy/SystemPolicy.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/SysfsFixture.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ventoral {
namespace {

using namespace ventoral::testing;

// Policy documents selecting a built-in preset. In these tests max drives every fan to "1/255".
const char* const balanced = R"j({"activePreset":{"builtin":{"_0":"Balanced"}}})j";
const char* const max = R"j({"activePreset":{"builtin":{"_0":"Max (Full Blast)"}}})j";

// A client that sets fans to the speeds given ("2=500") and stays on the bus until killed.
const char* const holdScript = R"py(
import sys, time, dbus
bus = dbus.bus.BusConnection(sys.argv[1])
helper = bus.get_object('com.tesvane.smchelper', '/com/tesvane/smchelper')
for arg in sys.argv[2:]:
    fan, rpm = arg.split('=')
    ok, message = helper.SetFanRPM(dbus.Int64(int(fan)), dbus.Double(float(rpm)),
                                   dbus_interface='com.tesvane.SMCHelperProtocol')
    if not ok:
        sys.exit(3)
print('held', flush=True)
time.sleep(120)
)py";

// SetSystemPolicy with the document in each file given, on one connection, `pause` seconds
// apart; prints "ok|message" for each.
const char* const setScript = R"py(
import sys, time, dbus
bus = dbus.SystemBus()
helper = bus.get_object('com.tesvane.smchelper', '/com/tesvane/smchelper')
pause = float(sys.argv[1])
for i, path in enumerate(sys.argv[2:]):
    if i:
        time.sleep(pause)
    ok, message = helper.SetSystemPolicy(open(path).read(),
                                         dbus_interface='com.tesvane.SMCHelperProtocol')
    print(f'{bool(ok)}|{message}', flush=True)
)py";

// The fixture's fan states before the daemon touches them. Stopping, sleeping or losing the policy
// file must restore exactly these.
const std::vector<std::string> asFound{"2/80", "5/91", "5/92", "5/93"};

class HelperPolicy : public ::testing::Test {
protected:
    // Each test gets a fresh private bus, a simulated desktop sysfs tree and both Python clients
    // on disk.
    void SetUp() override {
        ASSERT_TRUE(bus.isUp());
        nct6775Desktop(machine);
        std::ofstream(scripts.path() + "/hold.py") << holdScript;
        std::ofstream(scripts.path() + "/set.py") << setScript;
    }
    // Writes to a sibling file and renames it over the policy, so the daemon never reads a
    // half-written document. A rename within one filesystem replaces the file in a single step.
    void writePolicy(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(policyFile).parent_path());
        std::ofstream(policyFile + ".new") << text;
        std::filesystem::rename(policyFile + ".new", policyFile);
    }
    void startDaemon(const std::vector<std::string>& arguments = {}) {
        // The daemon reads the fixture's sysfs root, and the test keeps the process so it can read
        // its stderr, signal it or stop it.
        daemon = bus.startHelperDaemon(VENTORAL_HELPER_PATH, machine.root(), arguments);
        ASSERT_TRUE(daemon);
    }
    std::vector<std::string> fans() { return nct6775DesktopFans(machine); }
    // A fan's duty, or -1 while the daemon is writing it (the fixture's files are not atomic).
    int duty(int fan) {
        // Fan numbers here index the fixture's list, which starts at 0.
        const std::string state = fans()[static_cast<std::size_t>(fan)];
        const auto slash = state.find('/');
        // "1/255" yields 255. Both "1/" (no value yet) and a string with no slash yield -1, which
        // callers treat as "ask again".
        return slash == std::string::npos || slash + 1 == state.size()
                   ? -1
                   : std::atoi(state.c_str() + slash + 1);
    }
    bool fansBecome(const std::vector<std::string>& wanted, double seconds = 5) {
        // Polls the sysfs state until the whole list equals wanted, giving up after seconds.
        return waitUntil([&] { return fans() == wanted; }, seconds);
    }
    bool logSays(const std::string& text, double seconds = 5) {
        // Searches the daemon's accumulated stderr, not just new lines, so text logged before the
        // call also counts.
        return waitUntil([&] { return daemon->errorOutput().find(text) != std::string::npos; },
                         seconds);
    }
    void cpu(int celsius) {
        // The sysfs inputs hold millidegrees, so 75 is written as "75000", and both the CPU sensor
        // and the board sensor change together.
        machine.write("devices/pci0000:00/0000:00:18.3/hwmon/hwmon0/temp1_input",
                      std::to_string(celsius * 1000));
        machine.write(board + "temp2_input", std::to_string(celsius * 1000));
    }
    CommandResult helper(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{VENTORAL_HELPER_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Points the helper command at the same bus, sysfs tree and root prefix as the daemon,
        // with an empty SMC profile.
        return runCommand(argv, {{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()},
                                 {"VENTORAL_SYSFS_ROOT", machine.root()},
                                 {"VENTORAL_SMC_PROFILE", ""},
                                 {"VENTORAL_ROOT_PREFIX", bus.rootPrefix()}});
    }
    std::unique_ptr<BackgroundProcess> holder(const std::vector<std::string>& speeds) {
        std::vector<std::string> argv{"/usr/bin/python3", scripts.path() + "/hold.py",
                                      bus.address()};
        argv.insert(argv.end(), speeds.begin(), speeds.end());
        // The client stays connected in the background. Killing it is how a test makes a client
        // leave.
        auto process = std::make_unique<BackgroundProcess>(argv);
        // "held" is printed only after every SetFanRPM succeeded. A failed call exits with status
        // 3 instead, and the wait times out.
        EXPECT_TRUE(waitUntil([&] { return process->output() == "held\n"; }, 10))
            << process->errorOutput();
        return process;
    }
    // As an ordinary user, each document in turn on one connection, `pause` seconds apart.
    CommandResult setOverBus(const std::vector<std::string>& documents, double pause = 0) {
        // Drops to uid and gid 65534 with no supplementary groups, so the call reaches polkit as
        // an unprivileged caller.
        std::vector<std::string> argv{"/usr/bin/setpriv",   "--reuid=65534",
                                      "--regid=65534",      "--clear-groups",
                                      "/usr/bin/python3",   scripts.path() + "/set.py",
                                      std::to_string(pause)};
        for (std::size_t i = 0; i < documents.size(); ++i) {
            // One file per document, numbered in order, because set.py reads each document from a
            // path.
            const std::string path = scripts.path() + "/document" + std::to_string(i) + ".json";
            std::ofstream(path) << documents[i];
            argv.push_back(path);
        }
        return runCommand(argv, {{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}});
    }

    // bus must be built before policyFile, whose initializer calls bus.rootPrefix().
    PrivateBus bus;
    SysfsFixture machine;
    TemporaryFolder scripts;
    std::unique_ptr<BackgroundProcess> daemon;
    // Lives under the bus's root prefix, so the daemon under test and this fixture agree on the
    // path.
    const std::string policyFile = bus.rootPrefix() + "/etc/ventoral/policy.json";
    // The board's hwmon folder, where cpu() writes its second temperature.
    const std::string board = "devices/platform/nct6775.656/hwmon/hwmon2/";
};

TEST_F(HelperPolicy, TheDaemonAloneRunsThePolicyFromStartToStop) {
    writePolicy(balanced);
    startDaemon({"--metrics-textfile-dir", scripts.path()});
    // A "1/" prefix on a fan marks it as taken by the policy.
    ASSERT_TRUE(waitUntil([&] { return fans()[1].substr(0, 2) == "1/"; }, 5))
        << daemon->errorOutput();
    EXPECT_TRUE(logSays("running the system policy in " + policyFile + ": Balanced"));
    int cool = -1;
    // Takes the cool duty, retrying while the fixture file is mid-write.
    ASSERT_TRUE(waitUntil([&] { return (cool = duty(1)) >= 0; }, 2));
    cpu(75);
    // At 75 °C the Balanced preset must raise duty above the cool reading.
    EXPECT_TRUE(waitUntil([&] { return duty(1) > cool; }, 5));
    for (const std::string& fan : fans()) {
        EXPECT_EQ(fan.substr(0, 2), "1/") << fan;
    }

    // The metrics say which policy runs and who has each fan.
    std::string metrics;
    // The daemon writes ventoral.prom into the folder passed as --metrics-textfile-dir. The loop
    // rereads it for up to 15 seconds until fan 1 is reported as run by the policy.
    EXPECT_TRUE(waitUntil(
        [&] {
            std::ifstream file(scripts.path() + "/ventoral.prom");
            metrics.assign(std::istreambuf_iterator<char>(file), {});
            return metrics.find("ventoral_fan_source{fan=\"1\",label=\"nct6775 Fan 1\","
                                "source=\"policy\"} 1") != std::string::npos;
        },
        15))
        << metrics;
    EXPECT_NE(metrics.find("ventoral_system_policy_info{preset=\"Balanced\"} 1\n"),
              std::string::npos);

    // SIGTERM must end the daemon with status 0 after it has returned every fan.
    EXPECT_EQ(daemon->stop(SIGTERM), 0);
    EXPECT_EQ(fans(), asFound); // every one exactly as it was
}

TEST_F(HelperPolicy, AClientsFanComesBackToThePolicyWhenItLeaves) {
    writePolicy(max);
    startDaemon();
    ASSERT_TRUE(fansBecome({"1/255", "1/255", "1/255", "1/255"})) << daemon->errorOutput();

    // The client asks for 0 RPM on fan 2, which has to differ from what max gives.
    auto client = holder({"2=0"});
    const std::string held = fans()[2];
    EXPECT_NE(held, "1/255");
    // The policy keeps running passes on the other fans, and none of them may take fan 2 back
    // while the client holds it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // passes go by
    EXPECT_EQ(fans()[2], held);
    // The helper command asks the running daemon over the bus, which reports for each fan whether
    // the policy or a client runs it.
    const CommandResult shown = helper({"policy", "show"});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_NE(shown.out.find("System policy: Max (Full Blast) (" + policyFile + ")"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("Fan 1 (nct6775 Fan 1): policy, Max (Full Blast), 6500 RPM\n"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find(
                  "Fan 2 (nct6775 Fan 2): client (the policy would run it: Max (Full Blast))\n"),
              std::string::npos)
        << shown.out;

    // SIGKILL gives the client no chance to release the fan, so the daemon has to notice the
    // dropped connection by itself.
    client->stop(SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return fans()[2] == "1/255"; }, 2)) << fans()[2];
    EXPECT_TRUE(logSays("fan 2 went back to the system policy: its client"));
    // The fan goes straight back to the policy and is never handed back to the firmware in
    // between.
    EXPECT_EQ(daemon->errorOutput().find("handed fan 2 back"), std::string::npos);
}

TEST_F(HelperPolicy, ABadDocumentLeavesTheLastValidPolicyInEffect) {
    writePolicy(max);
    startDaemon();
    ASSERT_TRUE(fansBecome({"1/255", "1/255", "1/255", "1/255"})) << daemon->errorOutput();

    // Truncated JSON, with no closing brace.
    writePolicy(R"j({"activePreset": {"builtin": {"_0": "Max (Full Blast)"}, "manualSpeeds": 3)j");
    EXPECT_TRUE(logSays(policyFile + " is not a valid policy: the last valid policy stays in "
                                     "effect"));
    // Valid JSON with a misspelled member, reported by name.
    writePolicy(R"j({"activepreset": {"builtin": {"_0": "Balanced"}}})j");
    EXPECT_TRUE(logSays(policyFile + ": activepreset: not a member of a policy"));
    EXPECT_EQ(::kill(daemon->pid(), SIGHUP), 0); // systemctl reload: read again, not stopped
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The daemon must still be running after SIGHUP, and the fans stay on the last valid policy.
    EXPECT_TRUE(daemon->isRunning());
    EXPECT_EQ(fans(), (std::vector<std::string>{"1/255", "1/255", "1/255", "1/255"}));

    writePolicy(balanced); // 48 °C: near the bottom of the range
    EXPECT_TRUE(waitUntil([&] { return duty(1) >= 0 && duty(1) < 255; }, 5));
    // Removing the file, rather than writing a bad one, ends the policy and restores the fans.
    std::filesystem::remove(policyFile);
    EXPECT_TRUE(fansBecome(asFound)) << daemon->errorOutput();
    EXPECT_TRUE(logSays(policyFile + " is gone: the fans go back to the firmware"));
}

TEST_F(HelperPolicy, SleepHandsEveryFanBackAndResumeTakesThemAgain) {
    // Runs a python-dbusmock logind on the private bus so the test can emit PrepareForSleep and
    // list inhibitors.
    auto logind = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
                                 "logind"},
        EnvironmentChanges{{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}});
    // true emits the signal that sleep is starting, and false emits the signal that the machine
    // has resumed.
    auto sleep = [&](bool start) {
        return runCommand({"/usr/bin/busctl", "--address=" + bus.address(), "call",
                           "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.DBus.Mock", "EmitSignal", "sssav",
                           "org.freedesktop.login1.Manager", "PrepareForSleep", "b", "1", "b",
                           start ? "true" : "false"})
                   .exitStatus == 0;
    };
    // The mock takes a moment to claim its name, so this waits up to 15 seconds before the daemon
    // starts.
    ASSERT_TRUE(waitUntil(
        [&] {
            return runCommand({"/usr/bin/busctl", "--address=" + bus.address(), "status",
                               "org.freedesktop.login1"})
                       .exitStatus == 0;
        },
        15));
    // The busctl reply starts with the array signature and its length, so "a(ssssuu) 1 " means
    // exactly one inhibitor is held.
    auto inhibitors = [&] {
        return runCommand({"/usr/bin/busctl", "--address=" + bus.address(), "call",
                           "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "ListInhibitors"})
            .out;
    };
    writePolicy(max);
    startDaemon();
    ASSERT_TRUE(fansBecome({"1/255", "1/255", "1/255", "1/255"})) << daemon->errorOutput();
    // With no client at all, the policy's fans delay sleep until they are back.
    EXPECT_TRUE(waitUntil([&] { return inhibitors().rfind("a(ssssuu) 1 ", 0) == 0; }, 5))
        << inhibitors();

    ASSERT_TRUE(sleep(true));
    EXPECT_TRUE(fansBecome(asFound));
    // Once the fans are back, the daemon releases its inhibitor and the count falls to 0.
    EXPECT_TRUE(waitUntil([&] { return inhibitors() == "a(ssssuu) 0\n"; }, 5)) << inhibitors();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // no pass takes them meanwhile
    EXPECT_EQ(fans(), asFound);
    ASSERT_TRUE(sleep(false));
    // On resume the policy takes every fan again and the daemon takes a new inhibitor.
    EXPECT_TRUE(fansBecome({"1/255", "1/255", "1/255", "1/255"})) << daemon->errorOutput();
    EXPECT_TRUE(waitUntil([&] { return inhibitors().rfind("a(ssssuu) 1 ", 0) == 0; }, 5))
        << inhibitors();
}

// contrib/'s playbook, run on this machine against a throwaway root: it checks the policy with
// the helper, writes it and reloads the daemon; a bad one fails the run and lands nowhere.
TEST_F(HelperPolicy, TheFleetPlaybookRollsAPolicyOut) {
    startDaemon();
    // Builds the playbook's variables by splicing JSON around the root prefix, helper path, daemon
    // pid and sysfs root. The reload is a plain kill -HUP of this daemon, not systemctl.
    auto play = [&](const std::string& policy) {
        const std::string vars = scripts.path() + "/vars.json";
        std::ofstream(vars) << R"j({"ventoral_hosts": "localhost", "ventoral_become": false,
            "ventoral_install": false, "ansible_python_interpreter": "/usr/bin/python3",
            "ventoral_root": ")j" + bus.rootPrefix() +
                                   R"j(",
            "ventoral_helper": ")j" VENTORAL_HELPER_PATH R"j(",
            "ventoral_reload_command": "kill -HUP )j" +
                                   std::to_string(daemon->pid()) + R"j(",
            "ventoral_environment": {"VENTORAL_SYSFS_ROOT": ")j" +
                                   machine.root() + R"j(",
                                     "VENTORAL_SMC_PROFILE": ""},
            "ventoral_policy": )j" +
                                   policy + "}";
        const std::string home = scripts.path() + "/ansible";
        // Runs against localhost over a local connection, with HOME and Ansible's folders
        // redirected into the scratch folder so no real user state is read or written.
        return runCommand({"/usr/bin/ansible-playbook", "-i", "localhost,", "-c", "local",
                           VENTORAL_SOURCE_DIR "/contrib/ansible/ventoral-policy.yml", "-e",
                           "@" + vars},
                          {{"HOME", home},
                           {"ANSIBLE_HOME", home},
                           {"ANSIBLE_LOCAL_TEMP", home + "/tmp"},
                           {"ANSIBLE_REMOTE_TEMP", home + "/tmp"},
                           {"ANSIBLE_NOCOLOR", "1"},
                           {"ANSIBLE_RETRY_FILES_ENABLED", "0"}});
    };
    const CommandResult rolled = play(max);
    EXPECT_EQ(rolled.exitStatus, 0) << rolled.out << rolled.err;
    EXPECT_NE(rolled.out.find("RUNNING HANDLER [Reload the Ventoral daemon]"), std::string::npos)
        << rolled.out;
    EXPECT_TRUE(fansBecome({"1/255", "1/255", "1/255", "1/255"})) << daemon->errorOutput();

    // An unknown preset must fail the run when the helper checks it, before anything is written.
    const CommandResult refused = play(R"j({"activePreset": {"builtin": {"_0": "Warp"}}})j");
    EXPECT_NE(refused.exitStatus, 0);
    // Ansible prints the failure inside JSON, so the quotes around the preset name appear escaped.
    EXPECT_NE(refused.out.find("unknown preset \\\"Warp\\\""), std::string::npos) << refused.out;
    std::ifstream installed(policyFile);
    // The installed file still holds the policy from the first run, compared as parsed policies.
    EXPECT_EQ(readSystemPolicy(std::string(std::istreambuf_iterator<char>(installed), {})).policy,
              readSystemPolicy(max).policy);
    EXPECT_EQ(fans(), (std::vector<std::string>{"1/255", "1/255", "1/255", "1/255"}));
}

TEST_F(HelperPolicy, OnlyAnAdministratorSetsThePolicyOverTheBus) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the caller runs as nobody";
    }
    {
        // The stub polkit grants only fan control, so SetSystemPolicy must be refused and nothing
        // written.
        auto polkit = bus.startPolkit({HelperProtocol::Action::controlFans});
        ASSERT_TRUE(polkit);
        startDaemon();
        const CommandResult refused = setOverBus({max});
        EXPECT_EQ(refused.out,
                  std::string("False|") + HelperProtocol::Reply::notAuthorizedForPolicy + "\n")
            << refused.err;
        EXPECT_FALSE(std::filesystem::exists(policyFile));
        // The block scope ends this polkit before the next one starts, and the daemon is stopped
        // so a new one can start against it.
        EXPECT_EQ(daemon->stop(SIGTERM), 0);
    }
    auto polkit = bus.startPolkit({HelperProtocol::Action::setSystemPolicy});
    ASSERT_TRUE(polkit);
    startDaemon();
    // A negative speed is rejected during validation, before anything is written.
    const CommandResult invalid = setOverBus({R"j({"manualSpeeds": {"1": -20}})j"});
    EXPECT_EQ(invalid.out, "False|The policy is not valid: manualSpeeds: fan 1: -20 is not a "
                           "speed\n")
        << invalid.err;
    EXPECT_FALSE(std::filesystem::exists(policyFile));

    // polkit is asked each time, not once for the connection: it keeps an administrator's
    // word for a few minutes by itself.
    const int checks = bus.polkitChecks();
    // Two documents on one connection, 11 seconds apart. polkitChecks must rise by exactly 2, one
    // for each call, and the file ends up holding the second document.
    const CommandResult set = setOverBus({balanced, max}, 11);
    EXPECT_EQ(set.out, "True|\nTrue|\n") << set.err;
    EXPECT_EQ(bus.polkitChecks() - checks, 2);
    std::ifstream installed(policyFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(installed), {}), max);
    EXPECT_TRUE(fansBecome({"1/255", "1/255", "1/255", "1/255"})) << daemon->errorOutput();
}

} // namespace
} // namespace ventoral

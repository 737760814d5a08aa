// Fans are handed back when whoever holds them goes away: a client that dies, the daemon being
// stopped, the system going to sleep, or a CPU left too hot.
#include "core/helper/HelperProtocol.h"
#include "helper/daemon/FanCustody.h"
#include "helper/dbus/SMCHelperClient.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SysfsFixture.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

using namespace ventoral::testing;

TEST(FanCustody, ClientsReleaseOnlyTheirOwnFans) {
    FanCustody custody;
    custody.noteManual(0, ":1.5");
    custody.noteManual(1, ":1.6");
    custody.noteManual(2, ":1.5");
    custody.noteManual(1, ":1.5"); // the last to set it manual holds it
    EXPECT_EQ(custody.release(":1.6"), std::vector<std::int64_t>{});
    custody.noteAutomatic(2);
    EXPECT_EQ(custody.release(":1.5"), (std::vector<std::int64_t>{0, 1}));
    EXPECT_FALSE(custody.anyManual());
    custody.noteManual(3, ":1.7");
    custody.noteAllAutomatic();
    EXPECT_TRUE(custody.releaseAll().empty());
}

TEST(FanCustody, ReleasingEverythingSaysWhoHeldWhat) {
    FanCustody custody;
    custody.noteManual(2, ":1.6");
    custody.noteManual(0, ":1.5");
    custody.noteManual(1, ":1.6");
    custody.noteManual(3, ":1.7");
    custody.noteAutomatic(3); // :1.7 holds nothing any more
    EXPECT_EQ(custody.releaseAll(), (FanCustody::Holdings{{":1.5", {0}}, {":1.6", {1, 2}}}));
    EXPECT_FALSE(custody.anyManual());
    EXPECT_TRUE(custody.releaseAll().empty());
}

TEST(ThermalBackstop, TenHotSecondsWhileManual) {
    struct Step {
        double at;
        bool manual;
        std::optional<double> celsius;
        bool handBack;
    };
    const std::vector<Step> steps{
        {0, true, 96, false},
        {5, true, 97, false},
        {9.9, true, 95, false},
        {10, true, 99, true},
        {11, true, 99, false}, // a new stretch starts after acting
        {12, true, 90, false},
        {13, true, 96, false},
        {20, false, 96, false},
        {21, true, 96, false},
        {25, true, std::nullopt, false}, // unreadable: no verdict
        {31, true, 96, true},
        {40, true, 400, false},
        {60, true, 400, false},
    };
    ThermalBackstop backstop;
    for (const auto& s : steps) {
        EXPECT_EQ(backstop.sample(s.manual, s.celsius, s.at), s.handBack) << s.at;
    }
}

const char* const holdScript = R"(
import sys, time, dbus
bus = dbus.bus.BusConnection(sys.argv[1])
helper = bus.get_object('com.tesvane.smchelper', '/com/tesvane/smchelper')
for fan in sys.argv[2:]:
    ok, message = helper.SetFanMode(dbus.Int64(int(fan)), dbus.Int64(1),
                                    dbus_interface='com.tesvane.SMCHelperProtocol')
    if not ok:
        sys.exit(3)
time.sleep(120)
)";

class HelperGuard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isUp());
        nct6775Desktop(machine);
        std::ofstream(script.path() + "/hold.py") << holdScript;
    }
    void startDaemon() {
        daemon = bus.startHelperDaemon(VENTORAL_HELPER_PATH, machine.root());
        ASSERT_TRUE(daemon);
    }
    CommandResult call(const std::string& method, std::vector<std::string> args = {}) {
        std::vector<std::string> argv{"/usr/bin/busctl",
                                      "--address=" + bus.address(),
                                      "call",
                                      HelperProtocol::busName,
                                      HelperProtocol::objectPath,
                                      HelperProtocol::interfaceName,
                                      method};
        argv.insert(argv.end(), args.begin(), args.end());
        return runCommand(argv);
    }
    // A client that puts fans in manual mode and stays on the bus until killed.
    std::unique_ptr<BackgroundProcess> holder(std::vector<std::string> fans) {
        std::vector<std::string> argv{"/usr/bin/python3", script.path() + "/hold.py",
                                      bus.address()};
        argv.insert(argv.end(), fans.begin(), fans.end());
        auto process = std::make_unique<BackgroundProcess>(argv);
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const auto& fan : fans) {
                    if (enable(std::stoi(fan)) != "1") {
                        return false;
                    }
                }
                return true;
            },
            10))
            << process->errorOutput();
        return process;
    }
    // The board's pwm enable file of a fan (fan 0 is the graphics card's).
    std::string enable(int fan) {
        if (fan == 0) {
            return machine.read(
                "devices/pci0000:00/0000:00:01.1/0000:03:00.0/hwmon/hwmon1/pwm1_enable");
        }
        return machine.read(board + "pwm" + std::to_string(fan) + "_enable");
    }
    // python3-dbusmock's logind on the bus, once it answers.
    std::unique_ptr<BackgroundProcess> startLogind() {
        auto logind = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
                                     "logind"},
            EnvironmentChanges{{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}});
        EXPECT_TRUE(waitUntil([&] { return inhibitors().exitStatus == 0; }, 15))
            << logind->errorOutput();
        return logind;
    }
    // logind's word that the machine is about to sleep.
    bool goToSleep() {
        return runCommand({"/usr/bin/busctl", "--address=" + bus.address(), "call",
                           "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.DBus.Mock", "EmitSignal", "sssav",
                           "org.freedesktop.login1.Manager", "PrepareForSleep", "b", "1", "b",
                           "true"})
                   .exitStatus == 0;
    }
    CommandResult inhibitors() {
        return runCommand({"/usr/bin/busctl", "--address=" + bus.address(), "call",
                           "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "ListInhibitors"});
    }
    bool restoredWithin(int fan, const std::string& automatic, double seconds) {
        return waitUntil([&] { return enable(fan) == automatic; }, seconds);
    }

    PrivateBus bus;
    SysfsFixture machine;
    TemporaryFolder script;
    std::unique_ptr<BackgroundProcess> daemon;
    const std::string board = "devices/platform/nct6775.656/hwmon/hwmon2/";
};

TEST_F(HelperGuard, AClientThatDiesGivesItsFansBack) {
    startDaemon();
    auto a = holder({"1", "2"});
    auto b = holder({"3"});
    kill(a->pid(), SIGKILL);
    EXPECT_TRUE(restoredWithin(1, "5", 2));
    EXPECT_TRUE(restoredWithin(2, "5", 2));
    EXPECT_EQ(enable(3), "1"); // still held by a live client

    // A client that simply ends counts the same.
    EXPECT_EQ(call("SetFanMode", {"xx", "0", "1"}).exitStatus, 0);
    EXPECT_TRUE(restoredWithin(0, "2", 2));
    b->stop(SIGTERM);
    EXPECT_TRUE(restoredWithin(3, "5", 2));
}

TEST_F(HelperGuard, StoppingTheDaemonHandsEveryFanBack) {
    startDaemon();
    auto a = holder({"1", "3"});
    EXPECT_EQ(daemon->stop(SIGTERM), 0);
    EXPECT_EQ(enable(1), "5");
    EXPECT_EQ(enable(3), "5");
}

TEST_F(HelperGuard, SleepWaitsForTheFans) {
    auto logind = startLogind();
    startDaemon();
    EXPECT_EQ(inhibitors().out, "a(ssssuu) 0\n");
    auto a = holder({"2"});
    ASSERT_TRUE(waitUntil([&] { return inhibitors().out.rfind("a(ssssuu) 1 ", 0) == 0; }, 5));
    EXPECT_NE(inhibitors().out.find("\"sleep\" \"Ventoral\""), std::string::npos);
    EXPECT_NE(inhibitors().out.find("\"delay\""), std::string::npos);

    ASSERT_TRUE(goToSleep());
    ASSERT_TRUE(waitUntil([&] { return inhibitors().out == "a(ssssuu) 0\n"; }, 5));
    EXPECT_EQ(enable(2), "5"); // already back when the inhibitor went
}

TEST_F(HelperGuard, ALogindThatAppearsLaterIsAskedThen) {
    startDaemon();
    auto a = holder({"2"}); // no logind yet: asked once, refused
    auto logind = startLogind();
    // Asked when its name appeared, or at the latest with the next write.
    auto b = holder({"3"});
    EXPECT_TRUE(waitUntil([&] { return inhibitors().out.rfind("a(ssssuu) 1 ", 0) == 0; }, 5))
        << inhibitors().out;
}

TEST_F(HelperGuard, ACPILeftTooHotIsHandedBack) {
    machine.write("devices/pci0000:00/0000:00:18.3/hwmon/hwmon0/temp1_input", "96000");
    startDaemon();
    auto a = holder({"1"});
    // Ten hot seconds are needed: not handed back within the first five.
    EXPECT_FALSE(restoredWithin(1, "5", 5));
    EXPECT_EQ(enable(1), "1");
    EXPECT_TRUE(restoredWithin(1, "5", 8));

    // Taking it straight back would fight the backstop: refused until the CPU has cooled.
    auto refused = call("SetFanMode", {"xx", "1", "1"});
    EXPECT_EQ(refused.out.rfind("bs false \"Fan 1 stays under automatic control: the CPU reached "
                                "95",
                                0),
              0u)
        << refused.out << refused.err;
    EXPECT_EQ(enable(1), "5");
    machine.write("devices/pci0000:00/0000:00:18.3/hwmon/hwmon0/temp1_input", "80000");
    EXPECT_EQ(call("SetFanMode", {"xx", "1", "1"}).out, "bs true \"\"\n");
}

// A pipe stands in for a duty attribute whose driver stopped answering: the write that hangs
// costs its caller 2 seconds, and pings, hand-backs and the backstop go on. The hand-back
// cannot put the duty back, but gives the mode back and says what failed.
TEST_F(HelperGuard, AnAttributeThatNeverAnswersHoldsUpNoBackstop) {
    machine.write("devices/pci0000:00/0000:00:18.3/hwmon/hwmon0/temp1_input", "99000");
    startDaemon();
    auto a = holder({"1", "2"});
    const std::string hung = machine.root() + "/" + board + "pwm2";
    machine.remove(board + "pwm2");
    ASSERT_EQ(::mkfifo(hung.c_str(), 0600), 0);

    auto write = call("SetFanRPM", {"xd", "2", "1500"});
    EXPECT_EQ(write.out, "bs false \"Direct SMC write failed for fan 2\"\n") << write.err;
    EXPECT_EQ(call("Ping").exitStatus, 0);
    // Its writer left, so fan 2 went back: the mode, though not the duty.
    EXPECT_TRUE(restoredWithin(2, "5", 5)) << daemon->errorOutput();
    EXPECT_TRUE(waitUntil(
        [&] {
            return daemon->errorOutput().find("VentoralHelper: nct6775 fan 2: writing 92 to pwm2 "
                                              "failed: Connection timed out\n") !=
                   std::string::npos;
        },
        5))
        << daemon->errorOutput();
    EXPECT_TRUE(restoredWithin(1, "5", 15)) << daemon->errorOutput();
    EXPECT_EQ(daemon->stop(SIGTERM), 0);
}

// A user whose polkit prompt nobody answers (any local user can make one) holds up nobody
// else: pings, a dead client's hand-back and sleep go on meanwhile.
TEST_F(HelperGuard, AnUnansweredPromptHoldsUpNothingElse) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the waiting caller runs as nobody";
    }
    auto polkit = bus.startPolkit({"com.tesvane.smchelper.control-fans"});
    ASSERT_TRUE(polkit);
    auto mock = [&](const std::string& method, std::vector<std::string> args = {}) {
        std::vector<std::string> argv{"/usr/bin/busctl",
                                      "--address=" + bus.address(),
                                      "call",
                                      "org.freedesktop.PolicyKit1",
                                      "/org/freedesktop/PolicyKit1/Authority",
                                      "org.freedesktop.DBus.Mock",
                                      method};
        argv.insert(argv.end(), args.begin(), args.end());
        return runCommand(argv);
    };
    ASSERT_EQ(mock("SimulateHang", {"b", "true"}).exitStatus, 0);
    auto logind = startLogind();
    startDaemon();
    auto a = holder({"1"});
    auto b = holder({"3"});
    const std::string fan2 = enable(2);

    BackgroundProcess waiting({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                               "--clear-groups", "/usr/bin/python3", "-c",
                               "import sys, dbus\n"
                               "h = dbus.bus.BusConnection(sys.argv[1]).get_object("
                               "'com.tesvane.smchelper', '/com/tesvane/smchelper')\n"
                               "print(h.SetFanMode(dbus.Int64(2), dbus.Int64(1), "
                               "dbus_interface='com.tesvane.SMCHelperProtocol', timeout=120))\n",
                               bus.address()});
    ASSERT_TRUE(waitUntil([&] { return mock("HaveHangingCalls").out == "b true\n"; }, 10))
        << waiting.errorOutput();

    EXPECT_EQ(call("Ping").out, "bs true \"VentoralHelper daemon online (euid: 0)\"\n");
    kill(a->pid(), SIGKILL);
    EXPECT_TRUE(restoredWithin(1, "5", 5));
    ASSERT_TRUE(goToSleep());
    EXPECT_TRUE(waitUntil([&] { return inhibitors().out == "a(ssssuu) 0\n"; }, 5));
    EXPECT_EQ(enable(3), "5");

    // The user leaves before the answer comes: nothing is done for them when it does.
    waiting.stop(SIGKILL);
    ASSERT_EQ(mock("ReleaseHangingCalls").exitStatus, 0);
    EXPECT_EQ(call("Ping").exitStatus, 0); // after the answer was heard
    EXPECT_EQ(enable(2), fan2);
    EXPECT_EQ(daemon->stop(SIGTERM), 0);
}

// A client of its own on the bus that may hold fans, and hears every hand-back announced.
class Listener {
public:
    explicit Listener(const std::string& address) {
        ScopedEnvironmentVariable systemBus("DBUS_SYSTEM_BUS_ADDRESS", address);
        connection_ = sdbus::createSystemBusConnection();
        client_ = std::make_unique<SMCHelperClient>(*connection_, nullptr, nullptr,
                                                    [this](const std::string& reason,
                                                           const std::string& client,
                                                           const std::vector<std::int64_t>& fans) {
                                                        std::lock_guard guard(mutex_);
                                                        heard_.push_back({reason, client, fans});
                                                    });
        connection_->enterEventLoopAsync();
    }
    ~Listener() {
        client_.reset();
        connection_->leaveEventLoop();
    }
    struct HandBack {
        std::string reason;
        std::string client;
        std::vector<std::int64_t> fans;
        bool operator==(const HandBack&) const = default;
    };
    std::vector<HandBack> heard() {
        std::lock_guard guard(mutex_);
        return heard_;
    }
    std::string name() const { return connection_->getUniqueName(); }
    SMCHelperClient& client() { return *client_; }

private:
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<SMCHelperClient> client_;
    std::mutex mutex_;
    std::vector<HandBack> heard_;
};

TEST_F(HelperGuard, EachHolderIsToldWhichOfItsFansWentBackAndWhy) {
    using Reply = std::tuple<bool, std::string>;
    struct Case {
        const char* reason;
        bool hot;     // the CPU reads 96 C throughout
        bool logind;  // the system can sleep
        bool oursToo; // the listener's own fan goes back, not only the other holder's
        std::function<void(BackgroundProcess& other)> trigger;
    };
    const Case cases[] = {
        {"client-left", false, false, false,
         [](BackgroundProcess& other) { kill(other.pid(), SIGKILL); }},
        {"sleep", false, true, true, [this](BackgroundProcess&) { ASSERT_TRUE(goToSleep()); }},
        {"stop", false, false, true,
         [this](BackgroundProcess&) { EXPECT_EQ(daemon->stop(SIGTERM), 0); }},
        // Ten hot seconds: the backstop's own period.
        {"thermal-backstop", true, false, true, [](BackgroundProcess&) {}},
    };
    const std::string cpu = "devices/pci0000:00/0000:00:18.3/hwmon/hwmon0/temp1_input";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        machine.write(cpu, c.hot ? "96000" : "48250");
        auto logind = c.logind ? startLogind() : nullptr;
        startDaemon();
        Listener us(bus.address()), idle(bus.address());
        ASSERT_EQ(us.client().SetFanMode(2, 1), Reply(true, ""));
        // A client that gave its fan back before holds nothing and hears of nothing.
        ASSERT_EQ(idle.client().SetFanMode(3, 1), Reply(true, ""));
        ASSERT_EQ(idle.client().SetFanMode(3, 0), Reply(true, ""));
        auto other = holder({"1"});

        c.trigger(*other);
        const std::size_t expected = c.oursToo ? 2 : 1;
        ASSERT_TRUE(waitUntil([&] { return us.heard().size() >= expected; }, 20));
        if (daemon->isRunning()) {
            EXPECT_TRUE(std::get<0>(idle.client().Ping())); // after whatever else was told
        }
        auto heard = us.heard();
        ASSERT_EQ(heard.size(), expected);
        std::sort(heard.begin(), heard.end(),
                  [](const auto& a, const auto& b) { return a.fans < b.fans; });
        EXPECT_EQ(heard[0].reason, c.reason);
        EXPECT_EQ(heard[0].fans, std::vector<std::int64_t>{1});
        EXPECT_NE(heard[0].client, us.name());
        EXPECT_NE(heard[0].client, idle.name());
        if (c.oursToo) {
            EXPECT_EQ(heard[1], (Listener::HandBack{c.reason, us.name(), {2}}));
        }
        EXPECT_EQ(enable(1), "5");
        other->stop(SIGKILL);
        daemon->stop(SIGTERM);
    }
}

} // namespace
} // namespace ventoral

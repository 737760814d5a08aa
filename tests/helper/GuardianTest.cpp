// The daemon's guardian without a bus: who gets which fans back, what is told and logged, and
// the sleep delay held while a fan is manual.
#include "helper/daemon/Guardian.h"

#include "platform/hwmon/HwmonSmcTransport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SysfsFixture.h"

#include <gtest/gtest.h>
#include <sstream>

namespace ventoral {
namespace {

using testing::SysfsFixture;

// Records one announce call, so the calls can be compared in order as a whole vector.
struct Told {
    std::string reason;
    std::string client;
    std::vector<std::int64_t> fans;
    friend bool operator==(const Told&, const Told&) = default;
};

// The Guardian is wired to a fixture desk, a hold folder, counters and a string log, with links
// that record into these fields rather than a bus. Declaration order matters here. The fixture and
// the holds folder are built before smc and hold, which use them. The guardian is declared last,
// so it is destroyed first, before the objects it refers to.
struct Rig {
    SysfsFixture fixture;
    testing::TemporaryFolder holds;
    std::unique_ptr<DirectSMCOperator> smc;
    ThermalHold hold{holds.path()};
    DaemonCounters counters;
    std::ostringstream log;
    std::vector<Told> told;
    std::vector<std::string> forgotten;
    int cancelled = 0;
    int delaysAsked = 0;
    bool logindAnswers = true;
    // Watches the last delay handle given out, so a test can see when the guardian has dropped it.
    std::weak_ptr<void> delay;
    std::unique_ptr<Guardian> guardian;

    Rig() {
        testing::userTunedDesk(fixture);
        smc = std::make_unique<DirectSMCOperator>(std::make_unique<HwmonSmcTransport>(
            fixture.root(), FanControlMemory::folderFor(fixture.root())));
        GuardianLinks links;
        links.announce = [this](const std::string& reason, const std::string& client,
                                const std::vector<std::int64_t>& fans) {
            told.push_back({reason, client, fans});
        };
        links.forgetCaller = [this](const std::string& client) { forgotten.push_back(client); };
        links.cancelCalibration = [this] { ++cancelled; };
        // Every request is counted. An empty pointer stands for a delay that logind refused.
        links.takeSleepDelay = [this]() -> std::shared_ptr<void> {
            ++delaysAsked;
            if (!logindAnswers) {
                return nullptr;
            }
            auto held = std::make_shared<int>(0);
            delay = held;
            return held;
        };
        guardian = std::make_unique<Guardian>(*smc, hold, counters, log, std::move(links));
    }
    // A client takes `fan` manual, as the requests do.
    void take(std::int64_t fan, const std::string& client) {
        ASSERT_TRUE(smc->setFanRPM(fan, 2500)) << fan;
        guardian->custody().noteManual(fan, client);
        guardian->updateInhibitor();
    }
    std::uint64_t handBacks(HandBackKind kind) const {
        return counters.snapshot().handBacks[static_cast<std::size_t>(kind)];
    }
};

TEST(Guardian, AClientThatLeavesGetsOnlyItsOwnFansBack) {
    Rig rig;
    rig.take(1, ":1.7");
    rig.take(2, ":1.7");
    rig.take(3, ":1.9");
    // The client's two fans go back in a single announcement, the client is forgotten, and each
    // fan adds one to the count. Fan 1's enable returns to the 2 found at start, while fan 3, held
    // by another client, stays manual.
    rig.guardian->clientLeft(":1.7");
    EXPECT_EQ(rig.told, (std::vector<Told>{{"client-left", ":1.7", {1, 2}}}));
    EXPECT_EQ(rig.forgotten, std::vector<std::string>{":1.7"});
    EXPECT_EQ(rig.handBacks(HandBackKind::clientLeft), 2u);
    EXPECT_EQ(rig.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm1_enable"), "2");
    EXPECT_EQ(rig.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm3_enable"), "1");
    EXPECT_TRUE(rig.guardian->custody().holds(3));
    EXPECT_NE(rig.log.str().find("VentoralHelper: handed fan 1 back: its client :1.7 left\n"),
              std::string::npos);
    // A client that held nothing leaves quietly.
    rig.guardian->clientLeft(":1.12");
    EXPECT_EQ(rig.told.size(), 1u);
}

TEST(Guardian, EveryCauseHandsEverythingBackAndTellsEachHolder) {
    struct Case {
        HandBackCause cause;
        const char* logged;
    };
    const Case cases[] = {
        {HandBackCause::beforeSleep(), "back: before sleep\n"},
        {HandBackCause::daemonStopped(), "back: the daemon stopped\n"},
        {HandBackCause::tooHot(), "back: the CPU stayed at or above 95 C\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause.reason);
        Rig rig;
        rig.take(1, ":1.7");
        rig.take(4, ":1.9");
        // Whatever the cause, every held fan is handed back, and each holder is told once about
        // its own fans. Calibration is cancelled once, each fan is counted under the cause's kind,
        // and no fan stays manual.
        const auto back = rig.guardian->handBackEverything(c.cause);
        EXPECT_EQ(back, (std::vector<std::int64_t>{1, 4}));
        EXPECT_EQ(rig.told, (std::vector<Told>{{c.cause.reason, ":1.7", {1}},
                                               {c.cause.reason, ":1.9", {4}}}));
        EXPECT_EQ(rig.cancelled, 1);
        EXPECT_EQ(rig.handBacks(c.cause.kind), 2u);
        EXPECT_NE(rig.log.str().find(c.logged), std::string::npos);
        EXPECT_FALSE(rig.guardian->custody().anyManual());
    }
}

TEST(Guardian, TheBackstopHoldsWhatItHandedBack) {
    Rig rig;
    rig.take(2, ":1.7");
    rig.guardian->thermalHandBack();
    const auto hot = [] { return std::optional<double>(96); };
    // Only a fan that the thermal hand-back returned is refused, and only while the reading is
    // hot: 96 is refused, 80 is not.
    EXPECT_TRUE(rig.hold.refusal(2, hot));
    EXPECT_FALSE(rig.hold.refusal(3, hot)); // never held
    EXPECT_FALSE(rig.hold.refusal(2, [] { return std::optional<double>(80); }));
}

TEST(Guardian, TheSleepDelayIsHeldWhileAnyFanIsManual) {
    Rig rig;
    EXPECT_FALSE(rig.guardian->holdsSleepDelay());
    rig.take(1, ":1.7");
    rig.take(2, ":1.7");
    EXPECT_TRUE(rig.guardian->holdsSleepDelay());
    // Taking a second manual fan does not ask for another delay.
    EXPECT_EQ(rig.delaysAsked, 1); // asked once per hold
    rig.guardian->clientLeft(":1.7");
    EXPECT_FALSE(rig.guardian->holdsSleepDelay());
    // Once the last manual fan is back, the guardian releases its handle, so the watched pointer
    // expires.
    EXPECT_TRUE(rig.delay.expired()); // our end closed: sleep may go on
}

TEST(Guardian, ARefusedDelayIsAskedAgainOnlyWhenLogindArrives) {
    Rig rig;
    rig.logindAnswers = false;
    rig.take(1, ":1.7");
    rig.take(2, ":1.7");
    // After a refusal, taking another fan does not ask again.
    EXPECT_EQ(rig.delaysAsked, 1);
    EXPECT_FALSE(rig.guardian->holdsSleepDelay());
    rig.logindAnswers = true;
    rig.guardian->loginArrived();
    EXPECT_EQ(rig.delaysAsked, 2);
    EXPECT_TRUE(rig.guardian->holdsSleepDelay());
}

// A fan whose mode cannot be written back stays watched (the backstop looks at it), is tried
// again until it is back, and holds up no sleep.
TEST(Guardian, AFanThatCouldNotBeHandedBackIsTriedAgain) {
    Rig rig;
    const std::string enable = "devices/platform/nct6775.656/hwmon/hwmon2/pwm1_enable";
    rig.take(1, ":1.7");
    rig.fixture.remove(enable);
    rig.fixture.write(enable + "/x", ""); // a folder where the file was: every write fails
    // The write fails, so nobody is told, the fan stays in custody so the backstop can watch it,
    // and it does not keep the sleep delay.
    rig.guardian->clientLeft(":1.7");
    EXPECT_TRUE(rig.told.empty());
    EXPECT_TRUE(rig.guardian->custody().anyManual());
    EXPECT_FALSE(rig.guardian->holdsSleepDelay());
    EXPECT_NE(rig.log.str().find(
                  "VentoralHelper: nct6775 fan 1: it could not be given back its mode 2\n"),
              std::string::npos)
        << rig.log.str();

    rig.guardian->retryUnreturned(); // still failing: still kept, and tried less often
    EXPECT_TRUE(rig.guardian->custody().anyManual());
    const auto logged = rig.log.str().size();
    // Because retries are spaced out, this second retry is skipped, and the unchanged log length
    // shows that.
    rig.guardian->retryUnreturned();
    EXPECT_EQ(rig.log.str().size(), logged) << "skipped";
    rig.fixture.remove(enable);
    rig.fixture.write(enable, "1");
    // Several rounds are allowed because of that spacing. The loop stops as soon as the fan is
    // returned.
    for (int i = 0; i < 4 && rig.guardian->custody().anyManual(); ++i) {
        rig.guardian->retryUnreturned();
    }
    EXPECT_FALSE(rig.guardian->custody().anyManual());
    // The fan gets back the mode 2 it had before it was taken.
    EXPECT_EQ(rig.fixture.read(enable), "2");
    EXPECT_NE(rig.log.str().find(
                  "VentoralHelper: handed fan 1 back: an earlier hand-back of it had failed\n"),
              std::string::npos)
        << rig.log.str();
    EXPECT_TRUE(rig.told.empty()); // nobody holds it to be told
}

} // namespace
} // namespace ventoral

// Fans go back exactly as they were before this program took them, and fans it never took are
// left alone, across the separate processes that take and hand back.
#include "helper/operator/DirectSMCOperator.h"
#include "platform/hwmon/HwmonSmcTransport.h"
#include "tests/support/SysfsFixture.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

using testing::SysfsFixture;
using testing::userTunedDesk;

const std::string board = "devices/platform/nct6775.656/hwmon/hwmon2/";
const std::string pwmFan = "devices/platform/pwm-fan/hwmon/hwmon5/";
const std::string targetOnly = "devices/i2c-0/0-001b/hwmon/hwmon7/";

struct Desk {
    SysfsFixture fixture;
    Desk() { userTunedDesk(fixture); }
    // One helper run: its own operator over the machine and the shared state folder.
    std::unique_ptr<DirectSMCOperator> process() {
        return std::make_unique<DirectSMCOperator>(std::make_unique<HwmonSmcTransport>(
            fixture.root(), FanControlMemory::folderFor(fixture.root())));
    }
    std::string state(const std::string& chip, int n) {
        const std::string i = std::to_string(n);
        return fixture.read(chip + "pwm" + i + "_enable") + "/" + fixture.read(chip + "pwm" + i);
    }
    std::vector<std::string> all() {
        return {fixture.read(targetOnly + "fan1_target"), state(board, 1), state(board, 2),
                state(board, 3), state(pwmFan, 1)};
    }
};

const std::vector<std::string> asFound{"3000", "2/120", "3/80", "1/60", "2/100"};

TEST(FanHandBack, TakenFansGoBackExactlyAndOnlyOnce) {
    struct Case {
        const char* name;
        std::string second; // the later process's command, after the quitting app's reset-auto
        std::vector<std::string> after;
    };
    const Case cases[] = {
        // An explicit reset finds fan 3 manual, as it was found, and nothing remembered.
        {"reset-auto again", "reset-auto", asFound},
        {"the daemon's hand-back for a client that left", "client-left", asFound},
        {"the unit's hand-back after a stop", "hand-back", asFound},
    };
    for (const auto& c : cases) {
        Desk desk;
        {
            auto app = desk.process();
            for (int fan = 0; fan < 5; ++fan) {
                ASSERT_TRUE(app->setFanRPM(fan, 100000)) << fan;
            }
        }
        // The closed-loop fan has no limits of its own, so the helper's usual top applies.
        EXPECT_EQ(desk.all(),
                  (std::vector<std::string>{"6800", "1/255", "1/255", "1/255", "1/255"}));
        EXPECT_TRUE(desk.process()->resetAllFansToAuto()) << c.name;
        EXPECT_EQ(desk.all(), asFound) << c.name;

        auto later = desk.process();
        if (c.second == "reset-auto") {
            EXPECT_TRUE(later->resetAllFansToAuto());
        } else {
            EXPECT_TRUE(later->handBackFans({0, 1, 2, 3, 4}, c.second == "hand-back").empty())
                << c.name;
        }
        EXPECT_EQ(desk.all(), c.after) << c.name;
        EXPECT_TRUE(later->takeNotices().empty()) << c.name;
    }
}

TEST(FanHandBack, AHandBackTouchesOnlyWhatThisProgramTook) {
    Desk desk;
    desk.process()->setFanRPM(1, 3000); // this program takes board fan 1 only
    const auto handedBack = desk.process()->handBackFans({}, true);
    EXPECT_EQ(handedBack, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(desk.all(), asFound);
    // A client's hand-back of fans it asked for but this program never took changes nothing.
    EXPECT_TRUE(desk.process()->handBackFans({0, 2, 3, 4}, false).empty());
    EXPECT_EQ(desk.all(), asFound);
}

TEST(FanHandBack, TheResetAtQuitRestoresOnlyWhatWasTaken) {
    Desk desk;
    auto app = desk.process();
    ASSERT_TRUE(app->setFanRPM(1, 3000));
    // Another program holds fan 3 (manual as found) and now fan 2 and the pwm-fan too.
    desk.fixture.write(board + "pwm2_enable", "1");
    desk.fixture.write(board + "pwm2", "70");
    desk.fixture.write(pwmFan + "pwm1_enable", "1");
    desk.fixture.write(pwmFan + "pwm1", "40");
    EXPECT_TRUE(desk.process()->resetAllFansToAuto());
    EXPECT_EQ(desk.all(), (std::vector<std::string>{"3000", "2/120", "1/70", "1/60", "1/40"}));
    EXPECT_TRUE(app->takeNotices().empty());
}

// A driver bound again comes back under another hwmon number, and its old number may go to
// another device: the daemon that took its fans still hands them back, and writes nothing to
// the device that took the number.
TEST(FanHandBack, FansAreHandedBackByIdentityAfterTheirFolderIsRenumbered) {
    enum class Meanwhile { nothing, looked, numberTaken };
    for (const Meanwhile meanwhile :
         {Meanwhile::nothing, Meanwhile::looked, Meanwhile::numberTaken}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        Desk desk;
        auto daemon = desk.process();
        ASSERT_TRUE(daemon->setFanRPM(1, 3000));
        ASSERT_TRUE(daemon->setFanRPM(2, 3000));
        desk.fixture.remove("class/hwmon/hwmon2");
        desk.fixture.remove("devices/platform/nct6775.656");
        if (meanwhile == Meanwhile::looked) {
            (void)daemon->readNumber("F1Ac");
            EXPECT_EQ(daemon->readFanCount(), 2); // the board's three are gone
        }
        const std::string other = "devices/platform/it87.2608/hwmon/hwmon2/";
        if (meanwhile == Meanwhile::numberTaken) {
            desk.fixture.hwmon(2, "platform/it87.2608", "it8728",
                               {{"fan1_input", "600"},
                                {"pwm1", "50"},
                                {"pwm1_enable", "1"},
                                {"fan2_input", "650"},
                                {"pwm2", "55"},
                                {"pwm2_enable", "1"}});
        }
        desk.fixture.hwmon(6, "platform/nct6775.656", "nct6775",
                           {{"fan1_input", "900"},
                            {"pwm1", "255"},
                            {"pwm1_enable", "1"},
                            {"fan2_input", "950"},
                            {"pwm2", "255"},
                            {"pwm2_enable", "1"},
                            {"fan3_input", "700"},
                            {"pwm3", "60"},
                            {"pwm3_enable", "1"}});
        const std::string renumbered = "devices/platform/nct6775.656/hwmon/hwmon6/";
        if (meanwhile == Meanwhile::numberTaken) {
            // The client's own hand-back, of its fans (answered by the indices it knew them
            // by), not of every remembered one.
            EXPECT_EQ(daemon->handBackFans({1, 2}, false), (std::vector<std::int64_t>{1, 2}));
            EXPECT_EQ(desk.state(other, 1), "1/50");
            EXPECT_EQ(desk.state(other, 2), "1/55");
        } else {
            EXPECT_EQ(daemon->handBackFans({1, 2}, true), (std::vector<std::int64_t>{1, 2}));
        }
        EXPECT_EQ(desk.state(renumbered, 1), "2/120");
        EXPECT_EQ(desk.state(renumbered, 2), "3/80");
        EXPECT_EQ(desk.state(renumbered, 3), "1/60");
    }
}

// A client that goes on writing by index after the fans moved: the first write finds its fan
// gone from that index and is refused, never written to the device that took the number; the
// next is the new fan's, and the fan it held before, which it can no longer name, goes back.
TEST(FanHandBack, WritesAfterTheFansMovedNeverLeaveTheOldFanBehind) {
    Desk desk;
    auto daemon = desk.process();
    ASSERT_TRUE(daemon->setFanRPM(1, 3000));
    desk.fixture.remove("class/hwmon/hwmon2");
    desk.fixture.remove("devices/platform/nct6775.656");
    const std::string other = "devices/platform/it87.2608/hwmon/hwmon2/";
    desk.fixture.hwmon(2, "platform/it87.2608", "it8728",
                       {{"fan1_input", "600"}, {"pwm1", "50"}, {"pwm1_enable", "2"}});
    const std::string renumbered = "devices/platform/nct6775.656/hwmon/hwmon6/";
    desk.fixture.hwmon(6, "platform/nct6775.656", "nct6775",
                       {{"fan1_input", "900"}, {"pwm1", "255"}, {"pwm1_enable", "1"}});
    EXPECT_FALSE(daemon->setFanRPM(1, 2000));
    EXPECT_EQ(desk.state(other, 1), "2/50");
    EXPECT_EQ(desk.state(renumbered, 1), "1/255");
    EXPECT_TRUE(daemon->setFanRPM(1, 2000)); // index 1 is the it87's fan now
    EXPECT_EQ(desk.fixture.read(other + "pwm1_enable"), "1");
    EXPECT_EQ(desk.state(renumbered, 1), "2/120");
    EXPECT_EQ(daemon->handBackFans({1}, false), std::vector<std::int64_t>{1});
    EXPECT_EQ(desk.state(other, 1), "2/50");
}

TEST(FanHandBack, AFanSteeredByItsTargetAloneCanBeControlled) {
    Desk desk;
    auto helper = desk.process();
    EXPECT_FALSE(helper->isFanManual(0));
    EXPECT_TRUE(helper->setFanRPM(0, 4200));
    EXPECT_EQ(desk.fixture.read(targetOnly + "fan1_target"), "4200");
    EXPECT_TRUE(helper->isFanManual(0)); // held by this program
    EXPECT_TRUE(helper->setFanMode(0, 0));
    EXPECT_EQ(desk.fixture.read(targetOnly + "fan1_target"), "3000");
    EXPECT_FALSE(helper->isFanManual(0));
}

} // namespace
} // namespace ventoral

// The interface's methods apart from the bus: custody, the backstop's hold and the log.
#include "helper/daemon/HelperRequests.h"

#include "platform/smc/EmulatedSmcTransport.h"

#include <gtest/gtest.h>
#include <sstream>

namespace ventoral {
namespace {

using Key = EmulatedSmcTransport::Key;

Key number(const std::string& type, double value) {
    // The byte width follows the SMC type: 4 for "flt ", 1 for "ui8 ", and 2 for any other type.
    std::size_t size = type == "flt " ? 4 : type == "ui8 " ? 1 : 2;
    return {type, EmulatedSmcTransport::encodeNumber(value, type, size), true, true, 0};
}

// Fan 0 takes every write; fan 1 switches to manual but refuses its target.
struct Daemon {
    // Non-owning view of the transport, which `op` owns. Tests use it to read keys back and to
    // change them behind the daemon's back.
    EmulatedSmcTransport* smc;
    std::unique_ptr<DirectSMCOperator> op;
    FanCustody custody;
    ThermalHold hold{""};
    std::ostringstream log;
    // Counts calls of the change callback that HelperRequests is given.
    int changes = 0;
    std::string refusedClient = ":1.99"; // polkit's answer for this client is no
    // Built last, because it takes references to op, custody, hold and log, which must already
    // exist.
    std::unique_ptr<HelperRequests> requests;

    Daemon() {
        // FNum says two fans. TC0P starts at 96, which the backstop test treats as hot. Fan 1 has
        // a mode key but no F1Tg key, so its target write fails.
        auto transport = std::make_unique<EmulatedSmcTransport>(
            std::map<std::string, Key>{{"FNum", number("ui8 ", 2)},
                                       {"TC0P", number("flt ", 96)},
                                       {"F0Md", number("ui8 ", 0)},
                                       {"F0Tg", number("flt ", 0)},
                                       {"F1Md", number("ui8 ", 0)}},
            true);
        // Taken before the std::move below; after the move, `transport` is empty.
        smc = transport.get();
        op = std::make_unique<DirectSMCOperator>(std::move(transport));
        // The authorization callback refuses only `refusedClient`, so ":1.5", ":1.6" and ":1.7"
        // are all allowed.
        requests = std::make_unique<HelperRequests>(
            *op, [](bool) { return true; }, 0, custody, [this] { ++changes; }, hold,
            [this](const std::string& sender, const char*) { return sender != refusedClient; },
            log);
    }
};

// Table of calls checking what custody holds for ":1.5" afterwards. A fresh Daemon per case keeps
// one case's custody, change count and log out of the next.
TEST(HelperRequests, OnlyAFanThatIsManualNowIsHeld) {
    struct Case {
        const char* name;
        std::function<HelperRequests::Result(HelperRequests&)> call;
        bool success;
        std::vector<std::int64_t> held;
    };
    const Case cases[] = {
        {"a speed written", [](auto& r) { return r.setFanRPM(0, 2000, ":1.5"); }, true, {0}},
        {"manual without a target", [](auto& r) { return r.setFanMode(1, 1, ":1.5"); }, true, {1}},
        {"mode taken, target refused",
         [](auto& r) { return r.setFanRPM(1, 2000, ":1.5"); },
         false,
         {1}},
        {"a fan that does not exist",
         [](auto& r) { return r.setFanMode(15, 1, ":1.5"); },
         false,
         {}},
        {"a speed for a fan that does not exist",
         [](auto& r) { return r.setFanRPM(9, 2000, ":1.5"); },
         false,
         {}},
    };
    // Every case holds something exactly when one change was signalled, and logs something exactly
    // when the call failed.
    for (const auto& c : cases) {
        Daemon d;
        auto [success, message] = c.call(*d.requests);
        EXPECT_EQ(success, c.success) << c.name;
        EXPECT_EQ(d.custody.release(":1.5"), c.held) << c.name;
        EXPECT_EQ(d.changes, c.held.empty() ? 0 : 1) << c.name;
        EXPECT_EQ(d.log.str().empty(), c.success) << c.name << ": " << d.log.str();
    }
}

TEST(HelperRequests, FansTheBackstopHandedBackAreRefusedWhileTheCPUIsHot) {
    Daemon d;
    // Marks fan 0 as handed back by the backstop. With TC0P at 96, manual control of it is refused
    // until the CPU cools.
    d.hold.hold({0});
    auto [refused, message] = d.requests->setFanRPM(0, 2000, ":1.7");
    EXPECT_FALSE(refused);
    EXPECT_EQ(message,
              "Fan 0 stays under automatic control: the CPU reached 95\u00B0C while it "
              "was held manually. Manual control returns once the CPU is below 88\u00B0C.");
    EXPECT_FALSE(d.custody.anyManual());
    EXPECT_EQ(d.smc->key("F0Md")->bytes, std::vector<std::uint8_t>{0}); // nothing written
    EXPECT_EQ(d.log.str(), "VentoralHelper: refused manual control of fan 0 to :1.7: the CPU has "
                           "not cooled below 88 C yet\n");
    // Handing the fan back to automatic (mode 0) is still allowed during the hold.
    EXPECT_TRUE(std::get<0>(d.requests->setFanMode(0, 0, ":1.7")));

    // At 80, which is below 88, the hold lifts and the same manual request succeeds.
    d.smc->setKey("TC0P", number("flt ", 80));
    EXPECT_TRUE(std::get<0>(d.requests->setFanRPM(0, 2000, ":1.7")));
}

TEST(HelperRequests, AHeldFanSwitchedBackBySomeoneElseIsLogged) {
    Daemon d;
    ASSERT_TRUE(std::get<0>(d.requests->setFanRPM(0, 2000, ":1.5")));
    ASSERT_TRUE(std::get<0>(d.requests->setFanRPM(0, 2100, ":1.5")));
    // Repeated writes by the same holder, with the fan still manual, are not logged.
    EXPECT_EQ(d.log.str(), "");
    d.smc->setKey("F0Md", number("ui8 ", 0)); // another program's doing
    // The third write finds the mode key back at 0 since ":1.5" last set it. That is logged once,
    // and the call still succeeds.
    ASSERT_TRUE(std::get<0>(d.requests->setFanRPM(0, 2200, ":1.5")));
    EXPECT_EQ(d.log.str(), "VentoralHelper: fan 0 was switched away from manual control by "
                           "another program since :1.5 last set it\n");
}

TEST(HelperRequests, ACallerWithoutTheRightMayOnlyPingAndHandBack) {
    Daemon d;
    const std::string caller = d.refusedClient;
    const std::string fans = "Not authorized to control the fans: that needs an active local "
                             "session or an administrator's password";
    // Both fan calls fail with the same message and write nothing.
    EXPECT_EQ(d.requests->setFanRPM(0, 2000, caller), HelperRequests::Result(false, fans));
    EXPECT_EQ(d.requests->setFanMode(0, 1, caller), HelperRequests::Result(false, fans));
    EXPECT_EQ(std::get<1>(d.requests->setLowPowerMode(true, caller)),
              "Not authorized to switch the power profile: that needs an active local session or "
              "an administrator's password");
    EXPECT_EQ(d.smc->key("F0Md")->bytes, std::vector<std::uint8_t>{0}); // nothing written
    EXPECT_FALSE(d.custody.anyManual());
    // The calls that only give fans back (mode 0 and reset) stay open to the refused caller, as
    // does ping.
    EXPECT_TRUE(std::get<0>(d.requests->ping()));
    EXPECT_TRUE(std::get<0>(d.requests->setFanMode(0, 0, caller)));
    EXPECT_TRUE(std::get<0>(d.requests->resetAllFansToAuto(caller)));
}

// An application that quits asks for a reset: its own fans go back, not another session's.
TEST(HelperRequests, AResetHandsBackOnlyTheCallersFans) {
    Daemon d;
    ASSERT_TRUE(std::get<0>(d.requests->setFanMode(0, 1, ":1.5")));
    ASSERT_TRUE(std::get<0>(d.requests->setFanMode(1, 1, ":1.6")));
    // Only fan 0, held by ":1.5", returns to mode 0. Fan 1 stays manual and in ":1.6"'s custody.
    EXPECT_EQ(d.requests->resetAllFansToAuto(":1.5"), HelperRequests::Result(true, ""));
    EXPECT_EQ(d.smc->key("F0Md")->bytes, std::vector<std::uint8_t>{0});
    EXPECT_EQ(d.smc->key("F1Md")->bytes, std::vector<std::uint8_t>{1});
    EXPECT_FALSE(d.custody.holds(0));
    EXPECT_TRUE(d.custody.holds(1));
}

} // namespace
} // namespace ventoral

// Bubbles as a desktop's notification server receives them: python3-dbusmock's server on a
// private session bus, the engine over an emulated machine, and the real helper daemon on a
// private system bus for its hand-backs.
#include "application/notify/DesktopNotifications.h"

#include "application/privileged/HelperDaemonRoute.h"
#include "helper/dbus/SMCHelperClient.h"
#include "tests/application/engine/EngineRig.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SysfsFixture.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>
#include <thread>

namespace ventoral {
namespace {

using namespace ventoral::testing;
using Server = FakeNotificationServer;
using Hints = std::map<std::string, std::string>;

// Capabilities the fake server advertises. The open-dashboard action appears on a bubble only when
// "actions" is among them, as the first test's two cases show.
const std::vector<std::string> withActions{"body", "actions"};
const std::vector<std::string> withoutActions{"body"};

// Hints as the fake server records them: a type letter, then the value. Urgency "2" (critical)
// goes with watchdog trips and fan stalls, and "1" (normal) with temperature alerts and
// hand-backs.
Hints hintsFor(const std::string& urgency) {
    return {{"urgency", "y " + urgency},
            {"category", "s device.error"},
            {"desktop-entry", "s com.tesvane.VentoralController"}};
}

// Callers pass the temperature already written with one decimal, so trip(97) is matched by
// tripText("97.0").
std::string tripText(const std::string& celsius) {
    return "Thermal Watchdog: CPU hit " + celsius + "\u00B0C! Restoring Auto cooling.";
}

// Qt's warnings while a test runs: a missing server is no reason to write any.
std::vector<std::string>* warnings = nullptr;
// Installed as Qt's message handler for each test. It keeps warnings and worse in the fixture's
// `logged` and drops debug and info. The pointer is null between tests, so stray messages are not
// recorded.
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (warnings && type != QtDebugMsg && type != QtInfoMsg) {
        warnings->push_back(message.toStdString());
    }
}

// Each test gets a private session bus, a Qt connection to it under its own name, and an engine
// rig holding a saved custom curve. Tests start the notifier and the fake server in whichever
// order the case needs.
class Notifications : public ::testing::Test {
protected:
    // The curve is saved here so that trip() can select it. The handler goes in last, so only
    // messages from the test itself are recorded.
    void SetUp() override {
        ASSERT_TRUE(bus.isUp());
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(bus.address()), QStringLiteral("notify-side")));
        ASSERT_TRUE(connection->isConnected());
        rig.engine->checkHardware();
        rig.engine->saveCustomPreset(curve);
        warnings = &logged;
        previousHandler = qInstallMessageHandler(recordWarning);
    }
    // The previous handler comes back before anything is torn down. The notifier is destroyed
    // before the connection it was built on. The named connection is then dropped, so the next
    // test's connectToBus under the same name opens a new one.
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        warnings = nullptr;
        notifications.reset();
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-side"));
    }
    // Building a new notifier replaces any earlier one, so a test that calls start() again begins
    // with no remembered bubble ids.
    DesktopNotifications& start() {
        notifications = std::make_unique<DesktopNotifications>(*connection);
        notifications->followWatchdog(*rig.engine);
        notifications->followAlerts(*rig.engine);
        return *notifications;
    }
    // Each server is fresh, so the ids it hands out start again at 1.
    std::unique_ptr<Server> startServer(const std::vector<std::string>& capabilities) {
        auto server = std::make_unique<Server>(bus.address(), capabilities);
        EXPECT_TRUE(server->isUp());
        return server;
    }
    // A curve the user chose, with the CPU at `celsius`: the watchdog steps in.
    void trip(double celsius) {
        rig.engine->selectPreset(Selection::custom(curve.id));
        rig.set("TC0P", celsius);
        rig.engine->pollTelemetry(true);
        ASSERT_TRUE(rig.engine->isSafetyTripped());
    }
    // Waits until at least `count` bubbles have arrived, then demands exactly `count`, so a stray
    // extra bubble fails the check instead of passing it.
    bool bubbles(const Server& server, std::size_t count) {
        return eventually([&] { return server.notifications().size() >= count; }) &&
               server.notifications().size() == count;
    }

    PrivateBus bus;
    Rig rig{2, false};
    const CustomCurvePreset curve = testCurve();
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<DesktopNotifications> notifications;
    std::vector<std::string> logged;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(Notifications, AWatchdogTripIsOneCriticalBubbleReplacedWhileItLastsAndClosedAtItsEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> capabilities;
        std::vector<std::string> actions;
        std::function<void(Rig&)> end;
    };
    const Case cases[] = {
        {"acknowledged, on a server with actions",
         withActions,
         {"open-dashboard", "Open Dashboard"},
         [](Rig& r) { r.engine->acknowledgeSafetyTrip(); }},
        {"cooled down, on a server without actions",
         withoutActions,
         {},
         [](Rig& r) {
             // A reading low enough that the next poll ends the trip without an acknowledgement,
             // as the check after c.end shows.
             r.set("TC0P", 87.9);
             r.engine->pollTelemetry(true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts its own server and notifier, which is why both cases expect the first
        // id to be 1.
        auto server = startServer(c.capabilities);
        start();
        trip(97);
        ASSERT_TRUE(bubbles(*server, 1));
        const auto first = server->notifications().front();
        EXPECT_EQ(first.appName, "Ventoral Controller");
        // 0 asks the server for a new bubble rather than a replacement.
        EXPECT_EQ(first.replacesId, 0u);
        EXPECT_EQ(first.appIcon, "com.tesvane.VentoralController");
        EXPECT_EQ(first.summary, "Thermal Watchdog Activated");
        EXPECT_EQ(first.body, tripText("97.0"));
        EXPECT_EQ(first.actions, c.actions);
        EXPECT_EQ(first.hints, hintsFor("2"));
        // -1 leaves the expiry to the server.
        EXPECT_EQ(first.expireTimeout, -1);

        // The user picks the curve again while it is still hot: the same bubble, told anew.
        trip(98.5);
        ASSERT_TRUE(bubbles(*server, 2));
        const auto second = server->notifications().back();
        EXPECT_EQ(second.replacesId, 1u); // the server's id for the first
        EXPECT_EQ(second.body, tripText("98.5"));
        EXPECT_EQ(second.hints, hintsFor("2"));
        // Replacing a bubble does not close the one it replaces.
        EXPECT_TRUE(server->closed().empty());

        c.end(rig);
        ASSERT_FALSE(rig.engine->isSafetyTripped());
        EXPECT_TRUE(eventually([&] { return !server->closed().empty(); }));
        // The end of the trip closes only the first bubble's id and sends nothing new.
        EXPECT_EQ(server->closed(), std::vector<std::uint32_t>{1});
        EXPECT_EQ(server->notifications().size(), 2u);
        // Returns the engine to the built-in automatic preset before the next case selects the
        // custom curve again.
        rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::automatic));
    }
    // The streamed message is built only when the check fails, so front() is read only when a
    // warning exists.
    EXPECT_TRUE(logged.empty()) << logged.front();
}

// The first trip is sent to no server and is dropped without a warning. The later bubble has
// replacesId 0, so no id was kept from the failed send.
TEST_F(Notifications, WithoutAServerNothingIsSentOrComplainedOf) {
    start();
    trip(97);
    // The server that comes later shows what happens from then on, and nothing of before.
    auto server = startServer(withActions);
    trip(99);
    ASSERT_TRUE(bubbles(*server, 1));
    EXPECT_EQ(server->notifications().front().replacesId, 0u);
    EXPECT_EQ(server->notifications().front().body, tripText("99.0"));
    EXPECT_TRUE(logged.empty()) << logged.front();
}

TEST_F(Notifications, OurBubblesOpenTheDashboardUntilTheServerClosesThem) {
    auto server = startServer(withActions);
    QSignalSpy opened(&start(), &DesktopNotifications::openDashboardRequested);
    trip(97);
    ASSERT_TRUE(bubbles(*server, 1)); // id 1
    // Told in order: by the time the last is heard, the others have been.
    ASSERT_TRUE(server->emitActionInvoked(7, "open-dashboard")); // another program's bubble
    ASSERT_TRUE(server->emitActionInvoked(1, "default"));
    ASSERT_TRUE(server->emitActionInvoked(1, "open-dashboard"));
    ASSERT_TRUE(eventually([&] { return opened.count() >= 1; }));

    // Closed by the user: its id is forgotten, so its next trip is a new bubble.
    ASSERT_TRUE(server->emitNotificationClosed(1, 2));
    // After the close, id 1's action no longer opens the dashboard. Only the new hand-back
    // bubble's action counts, which leaves the total at exactly 2.
    ASSERT_TRUE(server->emitActionInvoked(1, "open-dashboard"));
    notifications->announceHandBack({"thermal-backstop", {1}});
    ASSERT_TRUE(bubbles(*server, 2)); // id 2
    ASSERT_TRUE(server->emitActionInvoked(2, "open-dashboard"));
    ASSERT_TRUE(eventually([&] { return opened.count() >= 2; }));
    EXPECT_EQ(opened.count(), 2);
    trip(98);
    ASSERT_TRUE(bubbles(*server, 3));
    // The trip's forgotten id is not replaced by the hand-back bubble's id either: watchdog and
    // hand-back bubbles keep separate ids.
    EXPECT_EQ(server->notifications().back().replacesId, 0u);
}

TEST_F(Notifications, EachAlertIsABubbleOfItsOwnReplacedAsItChangesAndClosedWhenItClears) {
    auto server = startServer(withActions);
    start();
    // nullopt means the alert was accepted. The readings used later (72, 74, then 60) lie on
    // either side of its two values.
    ASSERT_EQ(rig.engine->setTemperatureAlert({"smc_TC0P", 70, 65}), std::nullopt);
    auto cpuAt = [&](double celsius) {
        rig.set("TC0P", celsius);
        rig.clock += 2s;
        rig.engine->pollTelemetry(true);
    };
    cpuAt(72);
    ASSERT_TRUE(bubbles(*server, 1));
    const auto hot = server->notifications().back();
    EXPECT_EQ(hot.summary, "Temperature alert");
    // The bubble's body is the engine's own alert message, word for word.
    EXPECT_EQ(hot.body, rig.engine->healthAlerts().front().message);
    EXPECT_EQ(hot.hints, hintsFor("1"));

    // The daemon's policy stalls a fan meanwhile: a bubble of its own, critical, replaced as
    // the fan's check goes on.
    PolicyStatus status{true, "Balanced", "", {}};
    status.alerts = {{AlertKind::fanStalled, "Fan 1", "Fan 1 has stalled"}};
    rig.writer.policy = status;
    rig.engine->refreshSystemPolicy(true);
    ASSERT_TRUE(bubbles(*server, 2));
    EXPECT_EQ(server->notifications().back().summary, "Fan stalled");
    EXPECT_EQ(server->notifications().back().replacesId, 0u);
    EXPECT_EQ(server->notifications().back().hints, hintsFor("2"));
    cpuAt(74); // hotter, in the same words: nothing sent
    status.alerts[0].message = "Fan 1 has stalled. It turns at full speed, and stays there.";
    rig.writer.policy = status;
    rig.engine->refreshSystemPolicy(true);
    ASSERT_TRUE(bubbles(*server, 3));
    // Replaces id 2, the fan's bubble, not id 1, the temperature alert's: each alert keeps an id
    // of its own.
    EXPECT_EQ(server->notifications().back().replacesId, 2u);
    EXPECT_EQ(server->notifications().back().body, "System default: " + status.alerts[0].message);

    // The temperature clearing closes id 1, and an empty policy alert list then closes id 2.
    // Neither clearing sends a new bubble, which the final count of 3 confirms.
    cpuAt(60);
    EXPECT_TRUE(eventually([&] { return !server->closed().empty(); }));
    EXPECT_EQ(server->closed(), std::vector<std::uint32_t>{1});
    status.alerts.clear();
    rig.writer.policy = status;
    rig.engine->refreshSystemPolicy(true);
    EXPECT_TRUE(eventually([&] { return server->closed().size() == 2; }));
    EXPECT_EQ(server->closed().back(), 2u);
    EXPECT_EQ(server->notifications().size(), 3u);
    EXPECT_TRUE(logged.empty()) << logged.front();
}

TEST_F(Notifications, TheDaemonsHandBacksAreOneNormalBubbleTellingWhy) {
    auto server = startServer(withActions);
    // The listener is taken from the notifier once and is called directly, without the route.
    auto listener = start().handBackListener();
    struct Case {
        const char* reason;
        std::string body; // none: not shown
    };
    const Case cases[] = {
        {"client-left", ""}, // this process leaving
        {"thermal-backstop",
         "The helper daemon handed the fans back to automatic control: the CPU stayed at or "
         "above 95\u00B0C for 10 seconds. Manual control returns once the CPU is below 88\u00B0C."},
        {"sleep", "The helper daemon handed the fans back to automatic control before the "
                  "computer went to sleep."},
        {"stop", "The helper daemon stopped and handed the fans back to automatic control."},
    };
    std::size_t shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Told on the bus's thread, as the route tells it.
        std::thread([&] { listener({c.reason, {1, 2}}); }).join();
        if (c.body.empty()) {
            // A client-left hand-back shows nothing. The next case's replacesId proves it, because
            // the first shown bubble is still a new one.
            continue; // the next case's bubble shows this one was dropped
        }
        ASSERT_TRUE(bubbles(*server, ++shown));
        const auto bubble = server->notifications().back();
        EXPECT_EQ(bubble.summary, "Fans Back on Automatic Control");
        EXPECT_EQ(bubble.body, c.body);
        EXPECT_EQ(bubble.hints, hintsFor("1"));
        // All hand-backs share one bubble. The first is new, and each later one replaces id 1.
        EXPECT_EQ(bubble.replacesId, shown == 1 ? 0u : 1u);
    }
}

TEST_F(Notifications, TheDaemonHandingBackOurFansIsABubbleAndAnotherClientsIsNot) {
    SysfsFixture machine;
    nct6775Desktop(machine);
    PrivateBus systemBus;
    ASSERT_TRUE(systemBus.isUp());
    // Points both the route's openSystemBus and sdbus's system connection at the private bus where
    // the daemon runs.
    ScopedEnvironmentVariable systemAddress("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
    auto daemon = systemBus.startHelperDaemon(VENTORAL_HELPER_PATH, machine.root());
    ASSERT_TRUE(daemon);
    auto server = startServer(withActions);
    HelperDaemonRoute route(openSystemBus);
    std::mutex mutex;
    std::vector<DaemonHandBack> told;
    // The route's listener runs on the bus's thread, so the record is kept under the mutex before
    // the notifier's own listener is called.
    route.setHandBackListener([&, show = start().handBackListener()](const DaemonHandBack& h) {
        {
            std::lock_guard guard(mutex);
            told.push_back(h);
        }
        show(h);
    });
    // Setting fan 1 makes this process a client holding that fan, so the daemon's stop later hands
    // fan 1 back to us.
    const auto reply = route.call([](SMCHelperClient& c) { return c.SetFanRPM(1, 1400); });
    ASSERT_TRUE(reply.reached && reply.success) << reply.message;
    {
        // Another client takes a fan and leaves: its hand-back is told to the bus, not to us.
        auto other = sdbus::createSystemBusConnection();
        SMCHelperClient client(*other);
        // The other connection closes at the end of this block, and that makes the daemon hand fan
        // 2 back.
        ASSERT_TRUE(std::get<0>(client.SetFanMode(2, 1)));
    }
    const std::string board = "devices/platform/nct6775.656/hwmon/hwmon2/";
    // "5" is what the daemon's reset writes to the enable file, as the daemon route test also
    // reads after restoreAllFansToAuto.
    ASSERT_TRUE(waitUntil([&] { return machine.read(board + "pwm2_enable") == "5"; }, 5));
    // Ours is told after the other's, by the same sender.
    EXPECT_EQ(daemon->stop(SIGTERM), 0);
    ASSERT_TRUE(bubbles(*server, 1));
    EXPECT_EQ(server->notifications().front().body,
              "The helper daemon stopped and handed the fans back to automatic control.");
    std::lock_guard guard(mutex);
    // Only our own hand-back reached the listener: "stop" with fan 1. The other client's fan 2
    // never arrived.
    EXPECT_EQ(told, (std::vector<DaemonHandBack>{{"stop", {1}}}));
}

} // namespace
} // namespace ventoral

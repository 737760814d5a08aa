// The real VentoralController under Xvfb, with a private session bus, a fake tray host and a
// fixture machine: the item, its menu, the popover, a second launch, quitting.
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/FakeTrayHost.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/SysfsFixture.h"
#include "tests/support/VirtualDisplay.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ventoral {
namespace {

using namespace ventoral::testing;

class TrayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.isUp());
        ASSERT_TRUE(session.isUp());
        nct6775Desktop(machine);
    }
    EnvironmentChanges environment() const {
        return {{"DISPLAY", display.display()},
                {"WAYLAND_DISPLAY", ""},
                {"QT_QPA_PLATFORM", "xcb"},
                {"DBUS_SESSION_BUS_ADDRESS", session.address()},
                // Never the machine's system bus or services.
                {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent"},
                {"VENTORAL_SYSFS_ROOT", machine.root()},
                {"VENTORAL_ROOT_PREFIX", home.path() + "/prefix"},
                {"VENTORAL_SMC_PROFILE", ""},
                {"XDG_CONFIG_HOME", home.path() + "/config"},
                {"XDG_CURRENT_DESKTOP", "XFCE"},
                {"HOME", home.path()}};
    }
    std::unique_ptr<BackgroundProcess> launch() const {
        return std::make_unique<BackgroundProcess>(
            std::vector<std::string>{VENTORAL_CONTROLLER_PATH}, environment());
    }
    CommandResult item(const std::string& service, std::vector<std::string> call) const {
        std::vector<std::string> argv{"/usr/bin/busctl", "--address=" + session.address(), "call",
                                      service};
        argv.insert(argv.end(), call.begin(), call.end());
        return runCommand(argv);
    }
    CommandResult activate(const std::string& service) const {
        return item(service, {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", "ii",
                              "640", "4"});
    }
    CommandResult clickMenuItem(const std::string& service, int id) const {
        return item(service, {"/MenuBar", "com.canonical.dbusmenu", "Event", "isvu",
                              std::to_string(id), "clicked", "i", "0", "0"});
    }
    bool windowShown(int width, int height) const {
        const auto windows = display.shownWindows();
        return std::any_of(windows.begin(), windows.end(), [&](const auto& w) {
            return w.title == "Ventoral Controller" && w.width == width && w.height == height;
        });
    }
    std::string enable(int n) {
        return machine.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm" + std::to_string(n) +
                            "_enable");
    }

    VirtualDisplay display;
    PrivateBus session;
    SysfsFixture machine;
    TemporaryFolder home;
};

TEST_F(TrayEndToEnd, TheItemItsMenuThePopoverASecondLaunchAndQuitting) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the fixture's fans are written as root";
    }
    FakeTrayHost host(session.address());
    ASSERT_TRUE(host.isUp());
    const std::string automatic = enable(1);
    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return !host.registeredItems().empty(); }, 30))
        << app->errorOutput();
    const std::string service = host.registeredItems().front();

    const CommandResult layout =
        item(service, {"/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias", "0", "10", "0"});
    ASSERT_EQ(layout.exitStatus, 0) << layout.err;
    for (const char* label : {"Open Dashboard", "Battery & Power", "Menu Bar & Icon Settings",
                              "Low Power Mode", "Auto (System)", "Silent", "Balanced", "Turbo",
                              "Max (Full Blast)", "Quit Ventoral Controller"}) {
        EXPECT_NE(layout.out.find(label), std::string::npos) << label << "\n" << layout.out;
    }
    EXPECT_FALSE(windowShown(960, 740)) << "with a tray, no window at launch";

    ASSERT_EQ(activate(service).exitStatus, 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto windows = display.shownWindows();
            return std::any_of(windows.begin(), windows.end(), [](const auto& w) {
                return w.title == "Ventoral Controller" && w.width == 332;
            });
        },
        15))
        << "the popover opens on Activate";

    // Activate again closes it; then a second launch opens the dashboard in the first and ends.
    ASSERT_EQ(activate(service).exitStatus, 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto windows = display.shownWindows();
            return std::none_of(windows.begin(), windows.end(),
                                [](const auto& w) { return w.width == 332; });
        },
        15));
    auto second = launch();
    EXPECT_TRUE(waitUntil([&] { return !second->isRunning(); }, 20));
    EXPECT_EQ(second->stop(SIGTERM), 0) << second->errorOutput();
    EXPECT_TRUE(waitUntil([&] { return windowShown(960, 740); }, 15)) << app->errorOutput();

    // Max from the menu takes the fans; Quit hands them back and ends with status 0.
    ASSERT_EQ(clickMenuItem(service, 11).exitStatus, 0);
    EXPECT_TRUE(waitUntil([&] { return enable(1) == "1"; }, 15)) << app->errorOutput();
    ASSERT_EQ(clickMenuItem(service, 13).exitStatus, 0);
    EXPECT_TRUE(waitUntil([&] { return !app->isRunning(); }, 15)) << app->errorOutput();
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->errorOutput();
    EXPECT_EQ(enable(1), automatic) << "the fans are back under automatic control";
}

// A desktop with an XEmbed tray (a panel of the older kind) and no StatusNotifierItem host.
TEST_F(TrayEndToEnd, AnXEmbedTrayDocksTheIconWhenNoHostShowsItems) {
    BackgroundProcess tray({"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype",
                            "request", "--height", "24"},
                           {{"DISPLAY", display.display()}});
    const auto tree = [&] {
        return runCommand({"/usr/bin/xwininfo", "-root", "-tree"}, {{"DISPLAY", display.display()}})
            .out;
    };
    ASSERT_TRUE(
        waitUntil([&] { return tree().find("(\"panel\" \"trayer\")") != std::string::npos; }, 15));
    auto app = launch();
    // Our icon's window, reparented into the tray's panel.
    const std::string docked = "(\"VentoralController\" \"VentoralController\")  22x22";
    EXPECT_TRUE(waitUntil([&] { return tree().find(docked) != std::string::npos; }, 30))
        << tree() << app->errorOutput();
    EXPECT_FALSE(windowShown(960, 740)) << "a tray is there: no dashboard at launch";
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->errorOutput();
    EXPECT_EQ(app->errorOutput().find("No Icon set"), std::string::npos) << app->errorOutput();
    EXPECT_EQ(tree().find(docked), std::string::npos) << "the icon leaves with the program";
}

TEST_F(TrayEndToEnd, WithoutATrayTheDashboardOpensAndTheItemComesWithAHost) {
    auto app = launch();
    EXPECT_TRUE(waitUntil([&] { return windowShown(960, 740); }, 30)) << app->errorOutput();
    FakeTrayHost host(session.address());
    ASSERT_TRUE(host.isUp());
    EXPECT_TRUE(waitUntil([&] { return !host.registeredItems().empty(); }, 15))
        << "a host that appears later gets the item\n"
        << app->errorOutput();
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->errorOutput();
}

TEST_F(TrayEndToEnd, AWatchdogTripIsABubbleWhoseOpenDashboardShowsTheWindow) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the fixture's fans are written as root";
    }
    FakeTrayHost host(session.address());
    ASSERT_TRUE(host.isUp());
    FakeNotificationServer server(session.address(), {"body", "actions"});
    ASSERT_TRUE(server.isUp());
    auto app = launch();
    ASSERT_TRUE(waitUntil([&] { return !host.registeredItems().empty(); }, 30))
        << app->errorOutput();
    const std::string service = host.registeredItems().front();

    // Silent from the menu while the CPU is too hot: the watchdog steps in.
    for (const char* cpu : {"devices/pci0000:00/0000:00:18.3/hwmon/hwmon0/temp1_input",
                            "devices/platform/nct6775.656/hwmon/hwmon2/temp2_input"}) {
        machine.write(cpu, "97000");
    }
    ASSERT_EQ(clickMenuItem(service, 8).exitStatus, 0);
    ASSERT_TRUE(waitUntil([&] { return !server.notifications().empty(); }, 20))
        << app->errorOutput();
    const auto bubble = server.notifications().front();
    EXPECT_EQ(bubble.summary, "Thermal Watchdog Activated");
    EXPECT_EQ(bubble.body, "Thermal Watchdog: CPU hit 97.0\u00B0C! Restoring Auto cooling.");
    EXPECT_FALSE(windowShown(960, 740));

    ASSERT_TRUE(server.emitActionInvoked(1, "open-dashboard"));
    EXPECT_TRUE(waitUntil([&] { return windowShown(960, 740); }, 15)) << app->errorOutput();
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->errorOutput();
}

} // namespace
} // namespace ventoral

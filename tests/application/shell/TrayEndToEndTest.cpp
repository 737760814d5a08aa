// The real VentoralController under Xvfb, with a private session bus, a fake tray host and a
// fixture machine: the item, its menu, the popover, a second launch, quitting.
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/FakeTrayHost.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/SysfsFixture.h"
#include "tests/support/VirtualDisplay.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace ventoral {
namespace {

using namespace ventoral::testing;

// A mapped window that takes no focus and that no window manager sees (override-redirect, and
// ICCCM's input hint false), as a desktop layer, a panel's own popup or an on-screen keyboard
// may be: a click on it moves no activation.
class FocuslessWindow {
public:
    FocuslessWindow(const std::string& display, int x, int y, int width, int height)
        : c_(xcb_connect(display.c_str(), nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root,
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        const std::uint32_t hints[9] = {1 /* InputHint */, 0 /* no input */};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~FocuslessWindow() { xcb_disconnect(c_); }
    // Whether a button was pressed on it so far.
    bool wasPressed() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            pressed_ = pressed_ || (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
            std::free(event);
        }
        return pressed_;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    bool pressed_ = false;
};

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

// A real window manager and an XEmbed panel that reserves the top 24 pixels: the popover sits
// just below the panel; clicks on the icon, outside the popover and Escape open and close it;
// Control and a click give the menu, whose Quit shortcut ends the program.
TEST_F(TrayEndToEnd, UnderAWindowManagerTheXEmbedIconsClicksWorkAndThePopoverSitsBelowThePanel) {
    const EnvironmentChanges x{{"DISPLAY", display.display()}, {"HOME", home.path()}};
    const auto root = [&](const char* property) {
        return runCommand({"/usr/bin/xprop", "-root", property}, x).out;
    };
    // Started again when it does not take hold in time, as a session restarts them: now and
    // then the manager misses its start here, or a panel mapped while the manager was still
    // starting has its reservation missed.
    const auto startUntil = [&](const std::vector<std::string>& argv,
                                const std::function<bool()>& done) {
        std::unique_ptr<BackgroundProcess> process;
        for (int attempt = 0; attempt < 3 && !done(); ++attempt) {
            if (process) {
                process->stop(SIGTERM);
            }
            process = std::make_unique<BackgroundProcess>(argv, x);
            waitUntil(done, 5);
        }
        return process;
    };
    const auto manager = startUntil({"/usr/bin/openbox", "--sm-disable"}, [&] {
        return root("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    });
    ASSERT_NE(root("_NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << manager->errorOutput();
    const auto panel = startUntil(
        {"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
         "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true"},
        [&] { return root("_NET_WORKAREA").find("= 0, 24, 1280, 776") != std::string::npos; });
    ASSERT_NE(root("_NET_WORKAREA").find("= 0, 24, 1280, 776"), std::string::npos)
        << root("_NET_WORKAREA") << panel->errorOutput();
    const std::string automatic = enable(1);
    auto app = launch();

    const auto find = [&](const std::function<bool(const VirtualDisplay::Window&)>& match) {
        const auto windows = display.shownWindows();
        const auto it = std::find_if(windows.begin(), windows.end(), match);
        return it == windows.end() ? std::optional<VirtualDisplay::Window>() : *it;
    };
    const auto icon = [](const VirtualDisplay::Window& w) {
        return w.title == "VentoralController" && w.width == 22 && w.height == 22;
    };
    const auto popover = [](const VirtualDisplay::Window& w) {
        return w.title == "Ventoral Controller" && w.width == 332;
    };
    const auto menu = [](const VirtualDisplay::Window& w) {
        return w.title == "VentoralController" && w.width > 100 && w.height > 100;
    };
    ASSERT_TRUE(waitUntil([&] { return find(icon).has_value(); }, 30)) << app->errorOutput();
    const auto docked = *find(icon);
    const std::string iconX = std::to_string(docked.x + 11), iconY = std::to_string(docked.y + 11);
    const auto xdotool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "/usr/bin/xdotool");
        ASSERT_EQ(runCommand(arguments, x).exitStatus, 0);
    };
    // Clicks on the icon as a person makes them: apart by more than a double-click, which the
    // XEmbed icon reports as such, and than the guard after a click elsewhere closed it.
    const auto clickIcon = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        xdotool({"mousemove", iconX, iconY, "click", "1"});
    };
    const auto popoverShown = [&](bool shown) {
        return waitUntil([&] { return find(popover).has_value() == shown; }, 15);
    };

    clickIcon();
    ASSERT_TRUE(popoverShown(true)) << app->errorOutput();
    // A popup has no entry in a taskbar or a pager.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string state =
                runCommand({"/usr/bin/xprop", "-name", "Ventoral Controller", "_NET_WM_STATE"}, x)
                    .out;
            return state.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos &&
                   state.find("_NET_WM_STATE_SKIP_PAGER") != std::string::npos;
        },
        5))
        << runCommand({"/usr/bin/xprop", "-name", "Ventoral Controller", "_NET_WM_STATE"}, x).out;
    const auto placed = *find(popover);
    EXPECT_EQ(placed.y, 24 + 6) << "against the panel's edge, 6 px inside the free area";
    EXPECT_EQ(placed.x + placed.width, 1280 - 6) << "the anchor is near the corner";
    clickIcon();
    EXPECT_TRUE(popoverShown(false)) << "a second click closes it";

    clickIcon();
    ASSERT_TRUE(popoverShown(true));
    xdotool({"mousemove", "300", "500", "click", "1"});
    EXPECT_TRUE(popoverShown(false)) << "a click elsewhere closes it";

    // A click on a window that takes no focus moves no activation: it closes the popover all
    // the same, and does not reach that window.
    FocuslessWindow focusless(display.display(), 100, 300, 300, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clickIcon();
    ASSERT_TRUE(popoverShown(true));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool({"mousemove", "200", "400", "click", "1"});
    EXPECT_TRUE(popoverShown(false)) << "a click on a window that takes no focus closes it";
    EXPECT_FALSE(focusless.wasPressed()) << "the click that closed it went no further";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool({"click", "1"});
    EXPECT_TRUE(waitUntil([&] { return focusless.wasPressed(); }, 5))
        << "closed, it holds the pointer no more";

    clickIcon();
    ASSERT_TRUE(popoverShown(true));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(popoverShown(false)) << "Escape closes it";

    // Quit by the shortcut shown in the menu that Control and a click give.
    xdotool({"keydown", "ctrl"});
    clickIcon();
    xdotool({"keyup", "ctrl"});
    ASSERT_TRUE(waitUntil([&] { return find(menu).has_value(); }, 15)) << app->errorOutput();
    EXPECT_FALSE(find(popover).has_value()) << "Control and a click is the menu, not the popover";
    // A shown menu takes the keyboard a moment after it is mapped: the shortcut is pressed
    // again until it is heard.
    EXPECT_TRUE(waitUntil(
        [&] {
            xdotool({"key", "ctrl+q"});
            return waitUntil([&] { return !app->isRunning(); }, 0.5);
        },
        15))
        << app->errorOutput();
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->errorOutput();
    EXPECT_EQ(enable(1), automatic) << "nothing left under manual control";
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

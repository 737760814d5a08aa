// The tray manager's colours read from a fake manager on an X server of our own.
#include "application/tray/X11TrayColors.h"

#include "application/tray/X11Support.h"
#include "tests/support/VirtualDisplay.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <xcb/xcb.h>

namespace ventoral {
namespace {

struct Connection {
    // xcb_connect returns a connection object even when it fails, so errors show only through
    // xcb_connection_has_error.
    explicit Connection(const std::string& display) : c(xcb_connect(display.c_str(), nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    xcb_atom_t atom(const char* name) const { return X11::atom(c, name); }
    xcb_connection_t* c;
};

// Waits until the server has done what `c` asked.
void sync(xcb_connection_t* c) {
    // The reply to GetInputFocus comes back only after the server has handled every earlier
    // request. The reply is malloc'd by xcb, so it is freed here.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A window that owns the tray selection, as a panel's systray does.
xcb_window_t becomeTrayManager(const Connection& manager) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(manager.c)).data;
    const xcb_window_t window = xcb_generate_id(manager.c);
    xcb_create_window(manager.c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // Owning the _NET_SYSTEM_TRAY_S0 selection makes this window the tray manager for screen 0.
    xcb_set_selection_owner(manager.c, window, manager.atom("_NET_SYSTEM_TRAY_S0"),
                            XCB_CURRENT_TIME);
    return window;
}

TEST(X11TrayColors, ReadFromTheTraysOwner) {
    testing::VirtualDisplay display;
    ASSERT_TRUE(display.isUp());
    Connection manager(display.display());
    Connection us(display.display());
    ASSERT_EQ(xcb_connection_has_error(us.c), 0);

    EXPECT_EQ(trayManagerColors(us.c), std::nullopt) << "no tray manager";
    const xcb_window_t window = becomeTrayManager(manager);
    sync(manager.c);
    EXPECT_EQ(trayManagerColors(us.c), std::nullopt) << "no colours anywhere yet";
    // Interning the atom without setting any property should still give no colours.
    const xcb_atom_t colorsAtom = manager.atom("_NET_SYSTEM_TRAY_COLORS");
    sync(manager.c);
    EXPECT_EQ(trayManagerColors(us.c), std::nullopt) << "a manager that publishes none";
    // This writes five 8-bit bytes of type STRING, which the reader must reject because of the
    // type.
    xcb_change_property(manager.c, XCB_PROP_MODE_REPLACE, window, colorsAtom, XCB_ATOM_STRING, 8, 5,
                        "white");
    sync(manager.c);
    EXPECT_EQ(trayManagerColors(us.c), std::nullopt) << "colours of the wrong type";

    // Twelve 32-bit values are stored as CARDINAL in format 32, and the reader is expected to
    // return them unchanged and in order.
    const std::uint32_t colors[12] = {0xeeee, 0xeeee, 0xeeee, 0xffff, 0,      0,
                                      0xffff, 0x8888, 0,      0,      0xcccc, 0};
    xcb_change_property(manager.c, XCB_PROP_MODE_REPLACE, window,
                        manager.atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 32, 12, colors);
    sync(manager.c);
    const auto read = trayManagerColors(us.c);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, std::vector<std::uint32_t>(colors, colors + 12));

    // The manager goes: its colours go with it.
    xcb_destroy_window(manager.c, window);
    sync(manager.c);
    EXPECT_EQ(trayManagerColors(us.c), std::nullopt);
    // A null connection gives no colours rather than being used.
    EXPECT_EQ(trayManagerColors(nullptr), std::nullopt);
}

} // namespace
} // namespace ventoral

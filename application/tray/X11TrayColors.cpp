/*
 * Reads the colour list an X11 tray manager sets for its icons. The colours atom is looked up
 * without being created. Each screen's tray selection is then checked in turn, and the first owner
 * window carrying a 32-bit CARDINAL value wins. A missing piece on one screen moves the search on
 * to the next screen.
 */
#include "application/tray/X11TrayColors.h"

#include "application/tray/X11Support.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace ventoral {
namespace {

// XCB replies are malloc'd, so this deleter releases them with std::free on every return path.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

} // namespace

std::optional<std::vector<std::uint32_t>> trayManagerColors(xcb_connection_t* connection) {
    if (!connection || xcb_connection_has_error(connection)) {
        return std::nullopt;
    }
    const xcb_atom_t colors = X11::atom(connection, "_NET_SYSTEM_TRAY_COLORS", true);
    if (colors == xcb_atom_t{XCB_ATOM_NONE}) {
        return std::nullopt; // nobody ever set it
    }
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        const xcb_atom_t selection =
            X11::atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screen), true);
        if (selection == xcb_atom_t{XCB_ATOM_NONE}) {
            continue;
        }
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr));
        if (!owner || owner->owner == XCB_WINDOW_NONE) {
            continue;
        }
        // Asks for at most 12 32-bit units (offset and length count in 4-byte units) and leaves
        // the property in place.
        Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, owner->owner, colors, XCB_ATOM_CARDINAL, 0, 12),
            nullptr));
        if (!property || property->format != 32 || property->type != XCB_ATOM_CARDINAL) {
            continue;
        }
        const auto* values =
            static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
        // The value length counts bytes, so 48 bytes become 12 colours.
        const int count = xcb_get_property_value_length(property.get()) / 4;
        return std::vector<std::uint32_t>(values, values + count);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> trayManagerColors() {
    return trayManagerColors(X11::qtConnection());
}

} // namespace ventoral

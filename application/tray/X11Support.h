#pragma once

#include <cstdint>
#include <string_view>

struct xcb_connection_t;

namespace ventoral::X11 {

// The connection Qt opened to the X server; null off X11.
xcb_connection_t* qtConnection();
// An atom by name (0 where it does not exist and `onlyIfExists`, or on failure).
std::uint32_t atom(xcb_connection_t* connection, std::string_view name, bool onlyIfExists = false);
// Whether the pointer is over `window` itself and not over another window stacked above it:
// the root's child under the pointer is the top-level that holds `window`. True off X11 or when
// the server cannot say.
bool pointerIsOver(xcb_connection_t* connection, std::uint32_t window);

} // namespace ventoral::X11

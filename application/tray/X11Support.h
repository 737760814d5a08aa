#pragma once

#include <cstdint>
#include <string_view>

struct xcb_connection_t;

namespace ventoral::X11 {

// The connection Qt opened to the X server; null off X11.
xcb_connection_t* qtConnection();
// An atom by name (0 where it does not exist and `onlyIfExists`, or on failure).
std::uint32_t atom(xcb_connection_t* connection, std::string_view name, bool onlyIfExists = false);

} // namespace ventoral::X11

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace ventoral {

// The colours an X11 tray manager publishes for its icons (_NET_SYSTEM_TRAY_COLORS on the
// owner of _NET_SYSTEM_TRAY_S<screen>); none without a manager or the property.
std::optional<std::vector<std::uint32_t>> trayManagerColors(xcb_connection_t* connection);

// The same on the connection Qt opened; none off X11.
std::optional<std::vector<std::uint32_t>> trayManagerColors();

} // namespace ventoral

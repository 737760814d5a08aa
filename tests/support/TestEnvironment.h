#pragma once

#include <cstdlib>

namespace ventoral::testing {

// Unless a run says otherwise, the machine's hardware and system bus are out of reach: a test
// that forgets its fixture or its private bus fails instead of touching them.
inline void pointAwayFromTheMachine() {
    setenv("VENTORAL_SYSFS_ROOT", "/nonexistent/ventoral-tests/sys", 0);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/ventoral-tests/system_bus_socket", 0);
}

} // namespace ventoral::testing

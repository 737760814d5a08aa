#pragma once

#include <functional>

namespace ventoral::testing {

// Runs the Qt event loop until `condition` holds, for at most `milliseconds`; whether it held.
bool eventually(const std::function<bool()>& condition, int milliseconds = 5000);

} // namespace ventoral::testing

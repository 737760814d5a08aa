/*
 * Shared helpers for the presenter tests: a battery snapshot built from the few flags the tests
 * vary, and English-style digit grouping.
 */
#pragma once

#include "core/power/BatteryStateSnapshot.h"

#include <string>

namespace ventoral::testing {

inline BatteryStateSnapshot battery(bool present, int percent, bool charging, bool external,
                                    bool lowPower = false) {
    return BatteryStateSnapshot(present, percent, charging, false, external, lowPower, std::nullopt,
                                BatteryChargeTimeState::unavailable());
}

// Thousands grouped with commas, as an English locale writes them.
inline std::string grouped(long long value) {
    std::string digits = std::to_string(value);
    // Inserting from the right keeps earlier positions valid: 1234567 gets a comma at 4, then at
    // 1, giving 1,234,567.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return digits;
}

} // namespace ventoral::testing

#pragma once

#include "core/policy/SystemPolicy.h"

#include <optional>
#include <string>
#include <string_view>

namespace ventoral {

// What the policy file holds now: no file at all, or what was read of it.
struct PolicyFileReading {
    bool present = false;
    std::string bytes;
    PolicyReading reading;
};
PolicyFileReading readSystemPolicyFile(const std::string& path);

// Puts a valid document in place whole (readers see the old policy or the new one), making its
// folder when needed; why it could not be, or nothing.
std::optional<std::string> installSystemPolicyFile(const std::string& path, std::string_view bytes);

} // namespace ventoral

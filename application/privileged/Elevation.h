#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ventoral {

namespace ElevationText {
inline constexpr const char* promptDismissed = "The administrator prompt was dismissed.";
} // namespace ElevationText

// The outcome of one program run as root after asking the user.
struct ElevationOutcome {
    enum class Kind { succeeded, failed, unavailable };
    Kind kind = Kind::unavailable;
    std::string message; // for `failed`: what the prompt or the command said
};
// `command`: the program's absolute path, then its arguments.
using ElevationRunner = std::function<ElevationOutcome(const std::vector<std::string>& command)>;

// polkit's pkexec running `command` itself, never through a shell: its action for the program
// then matches, and the prompt says what it is for.
ElevationOutcome runWithPkexec(const std::string& pkexecPath,
                               const std::vector<std::string>& command);

} // namespace ventoral

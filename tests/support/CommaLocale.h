#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <string>

namespace ventoral::testing {

// German (de_DE.UTF-8), whose decimal mark is a comma and whose digits group with full stops,
// compiled into a temporary folder and made this process's C locale for the object's lifetime,
// as a GUI application does with the user's locale. `active()` says whether it took.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active() const { return active_; }
    // What went wrong when it did not take.
    const std::string& problem() const { return problem_; }
    static constexpr const char* name = "de_DE.UTF-8";

private:
    TemporaryFolder folder_;
    ScopedEnvironmentVariable locpath_;
    std::string previous_;
    bool active_ = false;
    std::string problem_;
};

} // namespace ventoral::testing

#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ventoral {

// The rest of the open file `fd`, at most `limit` bytes; `fd` stays open.
struct WholeFile {
    std::optional<std::string> bytes; // none when it failed or was too large
    int error = 0;                    // errno of a failed read
    bool tooLarge = false;
};
WholeFile readWholeFile(int fd, std::size_t limit);

} // namespace ventoral

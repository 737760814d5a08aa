/*
 * Reads a descriptor from where it stands to its end in 8 KiB chunks, retrying interrupted reads
 * and refusing more than `limit` bytes.
 */
#include "platform/files/WholeFile.h"

#include <cerrno>
#include <unistd.h>

namespace ventoral {

WholeFile readWholeFile(int fd, std::size_t limit) {
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {std::nullopt, errno, false};
        }
        if (n == 0) {
            return {std::move(bytes), 0, false};
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after each append, so a file of exactly `limit` bytes comes back whole and one
        // byte more is refused.
        if (bytes.size() > limit) {
            return {std::nullopt, 0, true};
        }
    }
}

} // namespace ventoral

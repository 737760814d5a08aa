#include "platform/files/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ventoral {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// One attempt; ENOENT at the rename means a cleaner took the temporary before it was locked.
bool writeOnce(const std::string& path, std::string_view bytes, mode_t mode, int& saved) {
    const std::string pattern = path + atomicTemporarySuffix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp creates the file exclusively, so a planted link is never followed.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        saved = errno;
        return false;
    }
    // Held until the rename: a cleaner that can take it knows the writer is gone. A file system
    // without locks leaves cleaners to go by age.
    (void)::flock(fd, LOCK_EX);
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 &&
              ::rename(name.data(), path.c_str()) == 0;
    saved = ok ? 0 : errno;
    if (!ok) {
        ::unlink(name.data());
    }
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

bool removeAbandonedTemporary(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool abandoned = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            abandoned = true;
        } else if (errno != EWOULDBLOCK) {
            // No locks here: only a write that cannot still be under way.
            abandoned = std::time(nullptr) - info.st_mtime > 60;
        }
    }
    const bool removed = abandoned && ::unlinkat(folder, name, 0) == 0;
    ::close(fd);
    return removed;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                         std::string* error) {
    int saved = 0;
    bool ok = writeOnce(path, bytes, mode, saved);
    if (!ok && saved == ENOENT) {
        ok = writeOnce(path, bytes, mode, saved);
    }
    if (!ok) {
        if (error) {
            *error = std::strerror(saved);
        }
        return false;
    }
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace ventoral

/*
 * Keeps each defaults key as its own file in one folder. Files are read with checks against links,
 * non-regular files and oversized documents, and written atomically with private permissions.
 * locate resolves a key to the path that is actually read or written, following a symlink only
 * when both the link and its target belong to the effective user. Unusable documents can be
 * renamed aside under a timestamped name, and the constructor removes temporaries left by
 * interrupted atomic writes.
 */
#include "platform/defaults/FileDefaultsStore.h"

#include "core/common/ApplicationId.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/WholeFile.h"
#include "platform/system/ProcessEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ventoral {
namespace {

constexpr const char* applicationFolder = ApplicationId::name;

// Creates each missing folder of `path`, private to the user.
bool makeFolders(const std::string& path) {
    // Example: for /home/u/x it makes /home, /home/u and /home/u/x in turn. Starting at 1 avoids
    // an empty prefix for the leading slash.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat info {};
    // EEXIST is also returned for a plain file of that name, so the whole path is checked to be a
    // folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool isValidDefaultsKey(std::string_view key) {
    // Keys are at most 200 characters of letters, digits, dot, underscore and hyphen, and never
    // start with a dot. So a key can hold no slash and cannot be ".." or a hidden name.
    if (key.empty() || key.size() > 200 || key.front() == '.') {
        return false;
    }
    for (char c : key) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

FileDefaultsStore::FileDefaultsStore(std::string folder) : folder_(std::move(folder)) {
    removeStaleTemporaries();
}

std::string FileDefaultsStore::userFolder() {
    return userConfigHome() + "/" + applicationFolder;
}

FileDefaultsStore::Located FileDefaultsStore::locate(std::string_view key) const {
    const std::string path = folder_ + "/" + std::string(key);
    struct stat link {};
    // lstat examines the entry itself, so a link is seen as a link rather than as its target.
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT) {
            return {path, {}};
        }
        return {path, std::string("cannot be examined: ") + std::strerror(errno)};
    }
    // A plain entry is used at its own path.
    if (!S_ISLNK(link.st_mode)) {
        return {path, {}};
    }
    // A link into the user's own files (a dotfiles folder) is followed; one that leads to
    // somebody else's file, or nowhere, is not.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return {path, "is a link to a file that does not exist"};
    }
    std::string target(resolved);
    std::free(resolved);
    struct stat info {};
    const uid_t user = ::geteuid();
    // Both the link and its resolved target must be owned by the effective user.
    if (link.st_uid != user || ::stat(target.c_str(), &info) != 0 || info.st_uid != user) {
        return {path, "is a link to a file that is not yours"};
    }
    return {target, {}};
}

StoredValue FileDefaultsStore::read(std::string_view key) const {
    if (!isValidDefaultsKey(key)) {
        return {};
    }
    const Located located = locate(key);
    if (located.refusal) {
        return {StoredValue::State::unusable, {}, *located.refusal};
    }
    // Not blocking: a FIFO in the document's place must not hang start-up.
    const int fd = ::open(located.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {};
        }
        return {StoredValue::State::unusable,
                {},
                std::string("cannot be read: ") + std::strerror(errno)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {StoredValue::State::unusable, {}, "is not a regular file"};
    }
    // The size is checked before reading, and readWholeFile checks it again while reading.
    if (info.st_size > static_cast<off_t>(maximumDocumentBytes)) {
        ::close(fd);
        return {StoredValue::State::unusable, {}, "is larger than 1 MB"};
    }
    WholeFile whole = readWholeFile(fd, maximumDocumentBytes);
    ::close(fd);
    if (whole.tooLarge) { // it grew while being read
        return {StoredValue::State::unusable, {}, "is larger than 1 MB"};
    }
    if (!whole.bytes) {
        return {StoredValue::State::unusable,
                {},
                std::string("cannot be read: ") + std::strerror(whole.error)};
    }
    return {StoredValue::State::present, std::move(*whole.bytes), {}};
}

bool FileDefaultsStore::setData(std::string_view key, std::string_view bytes) {
    if (!isValidDefaultsKey(key) || !makeFolders(folder_)) {
        return false;
    }
    // Through a link into the user's own files the target is replaced; any other link is
    // replaced by the document itself.
    const Located located = locate(key);
    // When the link is refused, the write goes to the key's own path.
    const std::string path = located.refusal ? folder_ + "/" + std::string(key) : located.path;
    // Private to the user, like the folder.
    return writeFileAtomically(path, bytes, 0600);
}

std::optional<std::string> FileDefaultsStore::setAside(std::string_view key) {
    if (!isValidDefaultsKey(key)) {
        return std::nullopt;
    }
    const std::string from = folder_ + "/" + std::string(key);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string name = std::string(key) + ".unusable-" + stamp;
    // Example: with key.unusable-<stamp> taken, the next tries are key.unusable-<stamp>-2, then
    // -3, so set-asides within the same second are all kept.
    for (int attempt = 2; ::access((folder_ + "/" + name).c_str(), F_OK) == 0; ++attempt) {
        name = std::string(key) + ".unusable-" + stamp + "-" + std::to_string(attempt);
    }
    // A link moves as a link: what it points to stays where it is.
    if (::rename(from.c_str(), (folder_ + "/" + name).c_str()) != 0) {
        return std::nullopt;
    }
    return name;
}

void FileDefaultsStore::removeStaleTemporaries() const {
    DIR* folder = ::opendir(folder_.c_str());
    if (!folder) {
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        const auto mark = name.rfind(atomicTemporarySuffix);
        // Only names of the form valid key, then the suffix, then exactly six more characters
        // count. Other files in the folder are never removed.
        const bool ours = mark != std::string::npos && mark > 0 &&
                          isValidDefaultsKey(name.substr(0, mark)) &&
                          name.size() == mark + std::strlen(atomicTemporarySuffix) + 6;
        // Left by a write that was interrupted; one under way now holds its lock.
        if (ours) {
            // removeAbandonedTemporary is given the folder's descriptor and the entry's name.
            removeAbandonedTemporary(::dirfd(folder), entry->d_name);
        }
    }
    ::closedir(folder);
}

} // namespace ventoral

#include "platform/sysfs/SysfsFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral::sysfs {
namespace {

std::atomic<OpenCounter*> activeCounter{nullptr};

void noteOpen(const std::string& path) {
    if (OpenCounter* counter = activeCounter.load(std::memory_order_relaxed)) {
        counter->note(path);
    }
}

// The whole of a small file, trimmed of trailing white space; closes `fd`.
ReadResult readAndClose(int fd) {
    // Attributes are at most a page; anything longer is not an attribute worth reading.
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    int error = n < 0 ? errno : 0;
    ::close(fd);
    if (n < 0) {
        return {std::nullopt, error};
    }
    std::string_view text(buffer, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' ||
                             text.back() == '\0')) {
        text.remove_suffix(1);
    }
    return {std::string(text), 0};
}

} // namespace

OpenCounter::OpenCounter() {
    activeCounter.store(this);
}

OpenCounter::~OpenCounter() {
    activeCounter.store(nullptr);
}

std::map<std::string, int> OpenCounter::opens() const {
    std::lock_guard guard(mutex_);
    return opens_;
}

void OpenCounter::clear() {
    std::lock_guard guard(mutex_);
    opens_.clear();
}

void OpenCounter::note(const std::string& path) {
    std::lock_guard guard(mutex_);
    ++opens_[path];
}

ReadResult read(const std::string& path) {
    noteOpen(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {std::nullopt, errno};
    }
    return readAndClose(fd);
}

std::optional<std::string> readText(const std::string& path) {
    return read(path).text;
}

std::optional<std::int64_t> parseInteger(const std::string& text) {
    std::string_view digits = text;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) {
        digits.remove_prefix(1);
    }
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> readInteger(const std::string& path) {
    auto text = readText(path);
    return text ? parseInteger(*text) : std::nullopt;
}

int write(const std::string& path, const std::string& text) {
    noteOpen(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_TRUNC);
    if (fd < 0) {
        return errno;
    }
    ssize_t n;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    int error = n < 0 ? errno : (static_cast<std::size_t>(n) == text.size() ? 0 : EIO);
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isWritableByOwner(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
}

std::vector<std::string> list(const std::string& folder) {
    std::vector<std::string> names;
    noteOpen(folder);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> resolve(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return std::nullopt;
    }
    return std::string(buffer);
}

class Attribute::Folder {
public:
    explicit Folder(std::string path) : path_(std::move(path)) {}
    ~Folder() {
        if (int fd = fd_.load(); fd >= 0) {
            ::close(fd);
        }
        for (int fd : retired_) {
            ::close(fd);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The held descriptor, opened on first use; -1 with errno set when the folder is missing.
    int descriptor() {
        int fd = fd_.load(std::memory_order_acquire);
        return fd >= 0 ? fd : reopen(-1);
    }

    // After a name was not found through `held`: the folder now at the path when it is another
    // one than `held`; -1 with errno set when it is the same (the name is really gone) or none.
    int replaced(int held) {
        struct stat now {};
        struct stat was {};
        if (::stat(path_.c_str(), &now) != 0) {
            return -1;
        }
        if (::fstat(held, &was) == 0 && was.st_dev == now.st_dev && was.st_ino == now.st_ino) {
            errno = ENOENT;
            return -1;
        }
        return reopen(held);
    }

    // One descriptor per folder in the process, however many attributes read from it.
    static std::shared_ptr<Folder> shared(const std::string& path) {
        static std::mutex registryMutex;
        static std::map<std::string, std::weak_ptr<Folder>> registry;
        std::lock_guard guard(registryMutex);
        auto& slot = registry[path];
        if (auto folder = slot.lock()) {
            return folder;
        }
        for (auto it = registry.begin(); it != registry.end();) {
            it = it->second.expired() && it->first != path ? registry.erase(it) : std::next(it);
        }
        auto folder = std::make_shared<Folder>(path);
        slot = folder;
        return folder;
    }

private:
    // Opens the folder by its path again in place of `stale`. The stale descriptor stays open
    // until the folder is dropped, since another reader may be using it right now.
    int reopen(int stale) {
        noteOpen(path_);
        int fresh = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fresh < 0) {
            return -1;
        }
        int expected = stale;
        if (!fd_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
            ::close(fresh); // another reader got there first
            return expected;
        }
        if (stale >= 0) {
            std::lock_guard guard(mutex_);
            retired_.push_back(stale);
        }
        return fresh;
    }

    const std::string path_;
    std::atomic<int> fd_{-1};
    std::mutex mutex_;
    std::vector<int> retired_;
};

Attribute::Attribute(const std::string& path) : path_(path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) {
        return; // no folder and name to hold apart: read by the whole path
    }
    name_ = path.substr(slash + 1);
    folder_ = Folder::shared(slash == 0 ? "/" : path.substr(0, slash));
}

ReadResult Attribute::read() const {
    if (!folder_) {
        return path_.empty() ? ReadResult{std::nullopt, ENOENT} : sysfs::read(path_);
    }
    noteOpen(path_);
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    int folder = folder_->descriptor();
    if (folder < 0) {
        return {std::nullopt, errno};
    }
    int fd = ::openat(folder, name_.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        // Gone from the folder we hold, or the folder itself was replaced: look at the path.
        folder = folder_->replaced(folder);
        if (folder < 0) {
            return {std::nullopt, errno};
        }
        fd = ::openat(folder, name_.c_str(), flags);
    }
    if (fd < 0) {
        return {std::nullopt, errno};
    }
    return readAndClose(fd);
}

std::optional<std::int64_t> Attribute::readInteger() const {
    auto text = read().text;
    return text ? parseInteger(*text) : std::nullopt;
}

} // namespace ventoral::sysfs

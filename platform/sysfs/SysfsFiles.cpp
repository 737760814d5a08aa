#include "platform/sysfs/SysfsFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <set>
#include <shared_mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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

namespace {

// Files with a write still under way after its caller stopped waiting. Never destroyed: such a
// write may end while the process exits.
struct StuckWrites {
    std::mutex lock;
    std::set<std::string> paths;
    static constexpr std::size_t most = 64; // beyond that, no more threads are spent on it
    static constexpr long mostInAFolder = 4;
    static constexpr std::chrono::milliseconds besideAStuckOne{100};
};

StuckWrites& stuckWrites() {
    static auto* writes = new StuckWrites;
    return *writes;
}

struct PendingWrite {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool abandoned = false;
    int error = 0;
};

} // namespace

int writeWithin(const std::string& path, const std::string& text, std::chrono::milliseconds limit) {
    StuckWrites& stuck = stuckWrites();
    {
        std::lock_guard guard(stuck.lock);
        if (stuck.paths.contains(path) || stuck.paths.size() >= StuckWrites::most) {
            return ETIMEDOUT;
        }
        // A driver that hangs on one attribute tends to hang on all: its other files get a
        // short wait, so that handing back several fans of a hung chip stays within seconds.
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        const auto sameFolder =
            std::count_if(stuck.paths.begin(), stuck.paths.end(), [&](const std::string& other) {
                return other.rfind(folder, 0) == 0 &&
                       other.find('/', folder.size()) == std::string::npos;
            });
        if (sameFolder >= StuckWrites::mostInAFolder) {
            return ETIMEDOUT;
        }
        if (sameFolder > 0) {
            limit = std::min(limit, StuckWrites::besideAStuckOne);
        }
    }
    auto pending = std::make_shared<PendingWrite>();
    std::thread writer;
    try {
        writer = std::thread([pending, path, text] {
            // A pipe whose reader went away fails the write, not the whole process.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            const int error = write(path, text);
            std::lock_guard guard(pending->lock);
            pending->done = true;
            pending->error = error;
            if (pending->abandoned) {
                std::lock_guard stuckGuard(stuckWrites().lock);
                stuckWrites().paths.erase(path);
            }
            pending->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return EAGAIN; // no thread to spare: not written
    }
    std::unique_lock waiting(pending->lock);
    if (pending->ended.wait_for(waiting, limit, [&] { return pending->done; })) {
        const int error = pending->error;
        waiting.unlock();
        // Joined, not left to end alone: no thread of ours is still ending when the process
        // exits (a leak check at exit cannot stop a thread that is going away).
        writer.join();
        return error;
    }
    pending->abandoned = true;
    {
        std::lock_guard guard(stuck.lock);
        stuck.paths.insert(path);
    }
    waiting.unlock();
    writer.detach();
    return ETIMEDOUT;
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
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens `name` in the folder: through the held descriptor, and when the name is not found
    // there, through the folder now at the path if it is another one (or none was held yet).
    // -1 with errno set.
    int open(const std::string& name, int flags) {
        {
            std::shared_lock reading(mutex_);
            if (fd_ >= 0) {
                const int fd = ::openat(fd_, name.c_str(), flags);
                if (fd >= 0 || errno != ENOENT) {
                    return fd;
                }
            }
        }
        std::unique_lock replacing(mutex_);
        if (!holdFolderAtPath()) {
            return -1;
        }
        return ::openat(fd_, name.c_str(), flags);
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
    // Under the exclusive lock: holds the folder now at the path, unless it is the one held
    // already. False with errno set when there is none.
    bool holdFolderAtPath() {
        struct stat now {};
        struct stat held {};
        if (::stat(path_.c_str(), &now) != 0) {
            return false;
        }
        if (fd_ >= 0 && ::fstat(fd_, &held) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino) {
            return true; // the same folder: the name is really not there
        }
        noteOpen(path_);
        const int fresh = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fresh < 0) {
            return false;
        }
        // No reader is inside `open` now: the old descriptor can go at once.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fresh;
        return true;
    }

    const std::string path_;
    std::shared_mutex mutex_;
    int fd_ = -1;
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
    const int fd = folder_->open(name_, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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

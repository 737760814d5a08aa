#include "platform/power/WatchedLowPowerMode.h"

#include "platform/system/ProcessEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ventoral {

WatchedLowPowerMode::WatchedLowPowerMode(std::string sysfsRoot, BusOpener systemBus,
                                         std::chrono::milliseconds rereadAfter)
    : sysfsRoot_(std::move(sysfsRoot)), systemBus_(std::move(systemBus)),
      flag_(sysfsRoot_, systemBus_), rereadAfter_(rereadAfter) {}

WatchedLowPowerMode::~WatchedLowPowerMode() {
    daemonWatch_.reset();
    if (profileWatch_.joinable()) {
        const std::uint64_t one = 1;
        (void)::write(stopFd_, &one, sizeof one);
        profileWatch_.join();
    }
    if (stopFd_ >= 0) {
        ::close(stopFd_);
    }
}

bool WatchedLowPowerMode::isAvailable() {
    std::lock_guard guard(mutex_);
    return flag_.isAvailable();
}

bool WatchedLowPowerMode::isEnabled() {
    startWatching(); // before the first read, so that no change falls between them
    {
        std::lock_guard guard(mutex_);
        if (value_) {
            return *value_; // read again only by the watches, never on the caller's thread
        }
    }
    return refresh();
}

void WatchedLowPowerMode::subscribe(std::function<void(bool)> onChange) {
    {
        std::lock_guard guard(mutex_);
        subscribers_.push_back(std::move(onChange));
    }
    startWatching();
}

bool WatchedLowPowerMode::refresh() {
    // One refresh at a time, so that subscribers hear the changes in the order they happened.
    std::lock_guard order(refreshing_);
    std::vector<std::function<void(bool)>> tell;
    bool now = false;
    {
        std::lock_guard guard(mutex_);
        now = flag_.isEnabled();
        if (value_ != now) {
            // The first read is no change to tell of.
            if (value_) {
                tell = subscribers_;
            }
            value_ = now;
        }
    }
    for (const auto& subscriber : tell) {
        subscriber(now);
    }
    return now;
}

void WatchedLowPowerMode::startWatching() {
    {
        std::lock_guard guard(mutex_);
        if (watching_) {
            return;
        }
        watching_ = true;
    }
    daemonWatch_ = PowerProfileWatcher::start(systemBus_, [this] { refresh(); });
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ >= 0) {
        profileWatch_ = std::thread([this] { watchPlatformProfile(); });
    }
}

// sysfs wakes pollers of an attribute with POLLPRI when the attribute changes; some platforms
// signal nothing, so the value is also read again when `rereadAfter` passes without a word.
void WatchedLowPowerMode::watchPlatformProfile() {
    const std::string path = platformProfileFolder(sysfsRoot_) + "/platform_profile";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[64];
    if (fd >= 0) {
        (void)::read(fd, buffer, sizeof buffer); // armed by a read
    }
    const int timeout = static_cast<int>(std::max<std::int64_t>(rereadAfter_.count(), 1));
    while (true) {
        pollfd fds[] = {{stopFd_, POLLIN, 0}, {fd, POLLPRI | POLLERR, 0}};
        const int ready = ::poll(fds, fd >= 0 ? 2 : 1, timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (ready == 0) {
            refresh();
            continue;
        }
        if (fd >= 0 && (fds[1].revents & (POLLPRI | POLLERR))) {
            (void)::lseek(fd, 0, SEEK_SET);
            const bool gone = ::read(fd, buffer, sizeof buffer) < 0;
            refresh();
            if (gone) {
                ::close(fd); // the attribute went with its driver; the rhythm goes on
                fd = -1;
            }
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace ventoral

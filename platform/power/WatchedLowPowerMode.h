#pragma once

#include "platform/power/PowerProfileWatcher.h"
#include "platform/power/PowerProfiles.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ventoral {

// Low Power Mode as events keep it: read once, then again when the profile daemon's properties
// change, its name gains or loses an owner, or the platform profile signals a change; and, for
// platforms that signal nothing, by the watching thread whenever `rereadAfter` passes without a
// word. Telemetry asks it every tick and never waits on a read.
class WatchedLowPowerMode {
public:
    static constexpr std::chrono::milliseconds defaultRereadAfter{5000};
    WatchedLowPowerMode(std::string sysfsRoot, BusOpener systemBus,
                        std::chrono::milliseconds rereadAfter = defaultRereadAfter);
    ~WatchedLowPowerMode();
    WatchedLowPowerMode(const WatchedLowPowerMode&) = delete;
    WatchedLowPowerMode& operator=(const WatchedLowPowerMode&) = delete;

    bool isEnabled();
    // Whether the machine has a Low Power Mode to switch at all.
    bool isAvailable();
    // Called with the new value whenever it changes, on a watching thread or the thread of
    // whoever refreshed it; one call at a time, in order.
    void subscribe(std::function<void(bool)> onChange);
    // Reads the value again and tells the subscribers if it changed; the watches call this, and
    // so does whoever just switched it.
    bool refresh();

private:
    void startWatching();
    void watchPlatformProfile();

    std::string sysfsRoot_;
    BusOpener systemBus_;
    std::mutex mutex_;
    LowPowerModeFlag flag_;
    std::optional<bool> value_;
    std::chrono::milliseconds rereadAfter_;
    std::mutex refreshing_;
    bool watching_ = false;
    std::vector<std::function<void(bool)>> subscribers_;
    std::unique_ptr<PowerProfileWatcher> daemonWatch_;
    int stopFd_ = -1;
    std::thread profileWatch_;
};

} // namespace ventoral

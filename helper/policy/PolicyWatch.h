#pragma once

#include "helper/policy/PolicyRunner.h"

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace ventoral {

// Keeps the policy file and the fans in step: reads the file at start, when it changes and
// when asked (a reload), and runs a pass of the policy every second, or sooner when woken.
// A document that does not validate is logged and changes nothing.
class PolicyWatch {
public:
    static constexpr int passEveryMilliseconds = 1000;

    // `calibrating`: the fan being measured now, which the policy leaves alone.
    PolicyWatch(PolicyRunner& runner, std::string path, std::ostream& log,
                std::function<std::optional<std::int64_t>()> calibrating);
    PolicyWatch(const PolicyWatch&) = delete;
    PolicyWatch& operator=(const PolicyWatch&) = delete;
    // Stops the thread; the fans stay as they are, for the caller to hand back.
    ~PolicyWatch();

    // The file is read again before the next pass. From any thread.
    void reload();
    // The next pass comes now. From any thread.
    void wake();

private:
    void run();
    void load();
    // Watches the file's folder, once it exists.
    void watchFolder();

    PolicyRunner& runner_;
    std::string path_;
    std::ostream& log_;
    std::function<std::optional<std::int64_t>()> calibrating_;
    int inotify_ = -1;
    int watch_ = -1;
    int wakeup_ = -1; // an eventfd
    std::atomic<bool> reload_{true};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace ventoral

/*
 * Runs a thread that loads the policy file and calls the runner's pass once per second, waking
 * early on an eventfd or on inotify events in the file's folder. The constructor points the
 * runner's wake at this watch before starting the thread. The destructor sets stopping_, wakes the
 * thread, joins it, and only then unhooks wake. reload_ starts true, so the first loop iteration
 * reads the file.
 */
#include "helper/policy/PolicyWatch.h"

#include "helper/policy/SystemPolicyFile.h"

#include <array>
#include <filesystem>
#include <poll.h>
#include <string_view>
#include <syncstream>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace ventoral {

PolicyWatch::PolicyWatch(PolicyRunner& runner, std::string path, std::ostream& log,
                         std::function<std::optional<std::int64_t>()> calibrating)
    : runner_(runner), path_(std::move(path)), log_(log), calibrating_(std::move(calibrating)),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      wakeup_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    runner_.wake = [this] { wake(); };
    thread_ = std::thread([this] { run(); });
}

PolicyWatch::~PolicyWatch() {
    stopping_ = true;
    wake();
    thread_.join();
    runner_.wake = nullptr;
    // Either descriptor is -1 if its creation failed; only the open ones are closed.
    for (int fd : {inotify_, wakeup_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void PolicyWatch::reload() {
    reload_ = true;
    wake();
}

void PolicyWatch::wake() {
    // The eventfd adds up every write, and the single read in run drains any number of wakes at
    // once.
    const std::uint64_t one = 1;
    if (wakeup_ >= 0) {
        (void)::write(wakeup_, &one, sizeof one);
    }
}

void PolicyWatch::watchFolder() {
    // Without inotify the folder is never watched, and changes are seen only through reload. Once
    // a watch is added, it stays until run drops it.
    if (inotify_ < 0 || watch_ >= 0) {
        return;
    }
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    // Renames in (an atomic install), writes closed, removals, and the folder itself going; not
    // a creation, whose writing is not done yet.
    watch_ = ::inotify_add_watch(inotify_, folder.c_str(),
                                 IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    if (watch_ >= 0) {
        reload_ = true; // it may have come with its folder
    }
}

void PolicyWatch::load() {
    const PolicyFileReading file = readSystemPolicyFile(path_);
    std::osyncstream log(log_);
    // Reading the current policy first means an unchanged file installs nothing and an invalid one
    // keeps it in effect.
    const auto current = runner_.policy();
    if (!file.present) {
        if (current) {
            log << "VentoralHelper: " << path_ << " is gone: the fans go back to the firmware\n";
        }
        runner_.install(std::nullopt);
    } else if (!file.reading.policy) {
        for (const PolicyProblem& problem : file.reading.problems) {
            log << "VentoralHelper: " << path_ << ": " << problem.describe() << "\n";
        }
        log << "VentoralHelper: " << path_ << " is not a valid policy: "
            << (current ? "the last valid policy stays in effect"
                        : "the fans stay with the firmware")
            << "\n";
    } else if (file.reading.policy != current) {
        const SystemPolicy& policy = *file.reading.policy;
        log << "VentoralHelper: running the system policy in " << path_ << ": "
            << policy.presetTitle(policy.selection()) << "\n";
        runner_.install(policy);
    }
    log << std::flush;
}

void PolicyWatch::run() {
    const std::string name = std::filesystem::path(path_).filename().string();
    std::array<pollfd, 2> fds{{{wakeup_, POLLIN, 0}, {inotify_, POLLIN, 0}}};
    while (!stopping_) {
        watchFolder();
        if (reload_.exchange(false)) {
            load();
        }
        runner_.pass(PolicyRunner::Clock::now(), calibrating_ ? calibrating_() : std::nullopt);
        // On a timeout or error, no descriptor is read and the loop goes on to the next pass.
        if (::poll(fds.data(), fds.size(), passEveryMilliseconds) <= 0) {
            continue;
        }
        std::uint64_t count = 0;
        (void)::read(wakeup_, &count, sizeof count);
        alignas(inotify_event) char events[4096];
        ssize_t got = inotify_ >= 0 ? ::read(inotify_, events, sizeof events) : -1;
        // Events vary in length: each is the fixed header followed by len bytes of name.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                watch_ = -1; // watched again once it is back
                reload_ = true;
            } else if (event->len > 0 && std::string_view(event->name) == name) {
                reload_ = true; // not for the temporaries of an atomic write
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace ventoral

// Calibrating a fan by the writes' route: directly as root, through the helper daemon (which
// reports its progress by signals), or by running the helper.
#include "application/privileged/PrivilegedSMCWriter.h"
#include "core/common/Format.h"
#include "core/helper/HelperProtocol.h"
#include "helper/dbus/SMCHelperClient.h"
#include "platform/process/ProcessRunner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <sdbus-c++/sdbus-c++.h>
#include <thread>

namespace ventoral {
namespace {

namespace Text = PrivilegedWriterText;

// How often a wait for the daemon's end looks whether the daemon is still there.
constexpr auto daemonCheckInterval = std::chrono::seconds(5);
// After the application asked everything back, how long the daemon's end is still awaited.
constexpr auto cancelledGrace = std::chrono::seconds(3);
// Longer than the daemon lets any measurement run.
constexpr auto calibrationLimit = std::chrono::minutes(12);

// After trimming, returns the text after the last newline, or the whole text when there is none:
// "a\nb\n" trims to "a\nb" and gives "b", and output of only whitespace gives an empty string.
std::string lastLine(const std::string& output) {
    std::string text(trimWhitespace(output));
    auto cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

} // namespace

// Shared by the caller, the detached worker, cancelCalibration and waitForCalibrationEnd. The
// mutex guards done and heard, cancelled is atomic so the routes can poll it unlocked, and changed
// is notified when the job ends, when the daemon's end arrives, or when it is cancelled.
struct PrivilegedSMCWriter::CalibrationJob {
    CalibrationProgress progress;
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::optional<FanCalibrationOutcome> heard; // the daemon's end, once told

    void report(double fraction, const std::string& message) {
        if (progress) {
            progress(fraction, message);
        }
    }
};

// Only one calibration runs at a time. A job that is still running refuses a second request with
// calibrationBusy, while a finished one is simply replaced. The worker tries root first, then the
// daemon, then the helper process.
void PrivilegedSMCWriter::calibrateFan(std::int64_t index, CalibrationProgress progress,
                                       CalibrationCompletion completion) {
    // Told on the main thread, as the writes' completions are.
    auto toMain = [post = platform_.postToMain](std::function<void()> job) {
        // Without a main-thread executor, progress and completion run on the worker thread itself.
        post ? post(std::move(job)) : job();
    };
    if (progress) {
        progress = [toMain, progress](double fraction, const std::string& message) {
            toMain([progress, fraction, message] { progress(fraction, message); });
        };
    }
    if (completion) {
        completion = [toMain, completion](const FanCalibrationOutcome& outcome) {
            toMain([completion, outcome] { completion(outcome); });
        };
    }
    auto job = std::make_shared<CalibrationJob>();
    job->progress = std::move(progress);
    {
        std::lock_guard guard(calibrationLock_);
        // The locks are taken in the order calibrationLock_ then the job's mutex.
        // cancelCalibration takes only the first, so these two cannot deadlock.
        if (calibration_) {
            std::lock_guard jobGuard(calibration_->mutex);
            if (!calibration_->done) {
                if (completion) {
                    completion({false, Text::calibrationBusy});
                }
                return;
            }
        }
        // The job stays in calibration_ after it ends, so waitForCalibrationEnd still finds it and
        // returns at once, until the next calibration replaces it.
        calibration_ = job;
    }
    // The job keeps the writer for as long as the fan is being measured.
    std::thread([self = shared_from_this(), job, index, completion = std::move(completion)] {
        // shared_from_this requires the writer to be owned by a shared_ptr, as make provides. The
        // detached thread holds that reference until the outcome is delivered.
        job->report(0, Text::calibrationStarting);
        FanCalibrationOutcome outcome;
        if (self->isRunningAsRoot()) {
            outcome = self->calibrateAsRoot(index, *job);
        } else if (auto answered = self->shouldAttemptDaemon()
                                       ? self->calibrateThroughDaemon(index, *job)
                                       : std::nullopt) {
            outcome = *answered;
        } else {
            // This runs when the daemon is not to be attempted, or when calibrateThroughDaemon
            // gave nullopt because there was no bus connection or an sdbus error was thrown.
            outcome = self->calibrateWithHelperProcess(index, *job);
        }
        {
            // done is set under the mutex before notifying, so a waiter's predicate cannot miss
            // it. The completion runs after, so a new calibration may already be accepted by then.
            std::lock_guard guard(job->mutex);
            job->done = true;
        }
        job->changed.notify_all();
        if (completion) {
            completion(outcome);
        }
    }).detach();
}

// Only raises the flag and wakes waiters. Each route decides for itself how to stop. The flag is
// also set on a job that has already finished.
void PrivilegedSMCWriter::cancelCalibration() {
    std::lock_guard guard(calibrationLock_);
    if (calibration_) {
        calibration_->cancelled = true;
        calibration_->changed.notify_all();
    }
}

// Returns at once when there is no job or its job is done. The predicate keeps spurious wakeups
// from ending the wait early.
void PrivilegedSMCWriter::waitForCalibrationEnd(double timeoutSeconds) {
    std::shared_ptr<CalibrationJob> job;
    {
        std::lock_guard guard(calibrationLock_);
        job = calibration_;
    }
    if (job) {
        std::unique_lock lock(job->mutex);
        job->changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                              [&] { return job->done; });
    }
}

// SMCService gets the progress reporter and a poll of the cancelled flag, and measures on this
// thread.
FanCalibrationOutcome PrivilegedSMCWriter::calibrateAsRoot(std::int64_t index,
                                                           CalibrationJob& job) {
    return platform_.smc().calibrateFan(
        index,
        {[&job](double fraction, const std::string& message) { job.report(fraction, message); },
         [&job] { return job.cancelled.load(); }});
}

std::optional<FanCalibrationOutcome>
PrivilegedSMCWriter::calibrateThroughDaemon(std::int64_t index, CalibrationJob& job) {
    // With no bus opener or no connection, the caller falls through to the helper process.
    auto connection = platform_.systemBus ? platform_.systemBus() : nullptr;
    if (!connection) {
        return std::nullopt;
    }
    try {
        // Both signal handlers ignore other fans' signals. The end signal is stored in heard under
        // the job's mutex and wakes the waiting loop.
        SMCHelperClient client(
            *connection,
            [&job, index](std::int64_t fan, double fraction, const std::string& message) {
                if (fan == index) {
                    job.report(fraction, message);
                }
            },
            [&job, index](std::int64_t fan, bool success, const std::string& message) {
                if (fan == index) {
                    std::lock_guard guard(job.mutex);
                    job.heard = FanCalibrationOutcome{success, message};
                    job.changed.notify_all();
                }
            });
        // The daemon measuring is this owner of the name; a restarted daemon knows nothing of it.
        auto busDaemon =
            sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        // Gives the current unique owner of the helper's bus name, or an empty string if the query
        // fails.
        auto owner = [&busDaemon] {
            std::string name;
            try {
                busDaemon->callMethod("GetNameOwner")
                    .onInterface("org.freedesktop.DBus")
                    .withArguments(std::string(HelperProtocol::busName))
                    .storeResultsTo(name);
            } catch (const sdbus::Error&) {
            }
            return name;
        };
        // The event loop runs on its own thread, so signals are dispatched while this thread waits
        // on the condition variable.
        connection->enterEventLoopAsync();
        // Taken before Calibrate. If it is empty, the first check below ends the wait with
        // daemonWentAway.
        const std::string measurer = owner();
        const auto deadline = std::chrono::steady_clock::now() + calibrationLimit;
        // A refused start sets the outcome, so the loop is skipped.
        auto [started, message] = client.Calibrate(index);
        std::optional<FanCalibrationOutcome> outcome;
        if (!started) {
            outcome = FanCalibrationOutcome{false, message};
        }
        std::unique_lock lock(job.mutex);
        auto cancelledAt = std::chrono::steady_clock::time_point::max();
        while (!outcome && !job.heard) {
            // Once cancelled, the daemon is checked each second instead of every five.
            job.changed.wait_for(lock,
                                 job.cancelled ? std::chrono::seconds(1) : daemonCheckInterval);
            if (job.heard) {
                break;
            }
            // Only the first sighting of the cancel is recorded. If the cancel is seen at t, the
            // stop comes at the first check after t+3s, roughly t+4s.
            if (job.cancelled && cancelledAt == std::chrono::steady_clock::time_point::max()) {
                cancelledAt = std::chrono::steady_clock::now();
            }
            // The D-Bus query runs unlocked, so the end handler can still take the mutex and store
            // heard meanwhile.
            lock.unlock();
            const bool there = !measurer.empty() && owner() == measurer;
            lock.lock();
            // A different owner means a restarted daemon. That is treated like a vanished one, as
            // is passing the 12-minute deadline.
            if (!there || std::chrono::steady_clock::now() > deadline) {
                outcome = FanCalibrationOutcome{false, Text::daemonWentAway};
            } else if (std::chrono::steady_clock::now() - cancelledAt > cancelledGrace) {
                outcome = FanCalibrationOutcome{false, Text::calibrationStopped};
            }
        }
        // The loop left through heard, so the daemon's own end is the outcome.
        if (!outcome) {
            outcome = job.heard;
        }
        lock.unlock();
        // The loop is stopped before the client and proxy go out of scope.
        connection->leaveEventLoop();
        return outcome;
    } catch (const sdbus::Error&) {
        return std::nullopt; // not reached: the helper itself is tried
    }
}

FanCalibrationOutcome PrivilegedSMCWriter::calibrateWithHelperProcess(std::int64_t index,
                                                                      CalibrationJob& job) {
    auto helper = locator_.helperToRun();
    if (!helper) {
        return {false, Text::helperNotFound};
    }
    std::string program = *helper;
    std::vector<std::string> arguments{HelperProtocol::Command::calibrate, std::to_string(index)};
    // A helper that is not set-user-id is run as "sudo -n <helper> calibrate <index>". The -n flag
    // makes sudo fail rather than prompt.
    if (!isHelperSetuid(*helper)) {
        if (!isExecutableFile(layout().sudo())) {
            return {false, SMCError::privilegedRequired().what()};
        }
        program = layout().sudo();
        arguments.insert(arguments.begin(), {"-n", *helper});
    }
    // This route reports no further progress. The call blocks until the helper exits.
    job.report(0, Text::calibrationByHelper);
    auto run = runProgramCapturingOutput(program, arguments);
    if (!run.started) {
        return {false, run.launchError};
    }
    // Output that is not valid UTF-8, or that contains the password prompt, is reported as missing
    // privileges, not as the helper's message.
    if (!isValidUTF8(run.output) ||
        run.output.find(HelperProcessText::passwordRequired) != std::string::npos) {
        return {false, SMCError::privilegedRequired().what()};
    }
    // The helper's last output line becomes the message. When the output is empty, the exit status
    // is given instead.
    std::string message = lastLine(run.output);
    if (message.empty()) {
        message = HelperProcessText::helperExitCode + std::to_string(run.exitStatus);
    }
    return {run.exitStatus == 0, message};
}

} // namespace ventoral

/*
 * Implements FanWriter by choosing, for each write, one of three routes to the fan controller:
 * writing through the SMC service when running as root, calling the helper daemon over the bus, or
 * running the helper program as root through set-user-id or sudo. Daemon calls run on `busQueue_`
 * and helper runs on `writerQueue_`; both capture a weak pointer, so work for a writer destroyed
 * in the meantime is dropped. A daemon that cannot be reached is given up for the session, and the
 * write falls back to the helper program. Completions go through `complete`, which posts them to
 * the main thread when the platform gives a way to do so.
 */
#include "application/privileged/PrivilegedSMCWriter.h"

#include "core/helper/HelperProtocol.h"
#include "helper/dbus/SMCHelperClient.h"

#include <condition_variable>
#include <unistd.h>

namespace ventoral {

namespace Text = PrivilegedWriterText;
namespace Cmd = HelperProtocol::Command;

// weak_from_this in the queued work needs the writer to be owned by a shared_ptr, which `make`
// provides.
std::shared_ptr<PrivilegedSMCWriter> PrivilegedSMCWriter::make(PrivilegedWriterPlatform platform) {
    return std::shared_ptr<PrivilegedSMCWriter>(new PrivilegedSMCWriter(std::move(platform)));
}

PrivilegedSMCWriter::PrivilegedSMCWriter(PrivilegedWriterPlatform platform)
    : platform_(std::move(platform)), locator_{InstallLayout{platform_.rootPrefix},
                                               platform_.ownExecutableFolder,
                                               platform_.currentDirectory},
      unitStatus_(
          platform_.readUnitStatus
              ? platform_.readUnitStatus
              : [layout = locator_.layout] { return readHelperUnitStatus(layout.systemctl()); }),
      daemonRoute_(platform_.systemBus) {}

PrivilegedSMCWriter::~PrivilegedSMCWriter() = default;

bool PrivilegedSMCWriter::isRunningAsRoot() const {
    // Asked of the platform on each call, not cached.
    return platform_.effectiveUid() == 0;
}

DaemonStatus PrivilegedSMCWriter::daemonStatus() const {
    return unitStatus_.current();
}

void PrivilegedSMCWriter::registerDaemon() {
    if (unitStatus_.refreshNow() == DaemonStatus::enabled) {
        return; // the installer enabled it as root; asking again would prompt for nothing
    }
    changeUnit(enableHelperUnit);
}

void PrivilegedSMCWriter::unregisterDaemon() {
    changeUnit(disableHelperUnit);
}

// Reread's destructor runs on every way out of this scope, including an exception from `command`,
// so the cached unit status is refreshed either way.
void PrivilegedSMCWriter::changeUnit(void (*command)(const std::string& systemctl)) {
    // Whether it worked or not, the state is read again at once.
    struct Reread {
        HelperUnitStatus& status;
        ~Reread() { status.refreshNow(); }
    } reread{unitStatus_};
    command(layout().systemctl());
}

// The order is: root; a root-owned installed daemon whose unit is enabled; a set-user-id helper; a
// unit file with a root-owned daemon binary; otherwise unauthorized. For example, an enabled unit
// whose binary is not owned by root falls through to the set-user-id check.
PrivilegedWriteMode PrivilegedSMCWriter::checkPrivilegeStatus() const {
    if (isRunningAsRoot()) {
        return PrivilegedWriteMode::directRoot;
    }
    const std::string installed = layout().daemonBinary();
    const bool installedByRoot = isExecutableFile(installed) && isHelperOwnedByRoot(installed);
    if (installedByRoot && daemonStatus() == DaemonStatus::enabled) {
        return PrivilegedWriteMode::dbusDaemon;
    }
    if (auto helper = locator_.helperToRun(); helper && isHelperSetuid(*helper)) {
        return PrivilegedWriteMode::privilegedHelper;
    }
    if (::access(layout().unitFile().c_str(), F_OK) == 0 && installedByRoot) {
        return PrivilegedWriteMode::dbusDaemon;
    }
    return PrivilegedWriteMode::unauthorized;
}

// Accepts the same daemon cases as checkPrivilegeStatus, but skips a route given up for the
// session. Unlike that check, it tries the daemon when a unit file exists even if a set-user-id
// helper is also present.
bool PrivilegedSMCWriter::shouldAttemptDaemon() const {
    if (daemonRoute_.isUnavailableForSession()) {
        return false;
    }
    const std::string installed = layout().daemonBinary();
    if (!isExecutableFile(installed) || !isHelperOwnedByRoot(installed)) {
        return false;
    }
    if (daemonStatus() == DaemonStatus::enabled) {
        return true;
    }
    return ::access(layout().unitFile().c_str(), F_OK) == 0;
}

void PrivilegedSMCWriter::complete(WriteCompletion completion, WriteResult result) {
    // An empty completion means the caller does not want the result, so nothing is posted.
    if (!completion) {
        return;
    }
    if (platform_.postToMain) {
        platform_.postToMain([completion = std::move(completion), result] { completion(result); });
    } else {
        completion(result);
    }
}

// Calls the completion directly on the calling thread rather than through `complete`, and turns a
// thrown SMCError into the result.
void PrivilegedSMCWriter::writeAsRoot(const RootWrite& write, WriteCompletion& completion) {
    WriteResult result;
    try {
        result = write(platform_.smc());
    } catch (const SMCError& error) {
        result = error;
    }
    if (completion) {
        completion(result);
    }
}

void PrivilegedSMCWriter::routeWrite(HelperDaemonRoute::Call call,
                                     std::vector<std::string> helperArguments,
                                     const char* defaultFailure, WriteCompletion completion) {
    // The route is chosen anew at each write, so a give-up or an authorization takes effect on the
    // next write.
    if (shouldAttemptDaemon()) {
        routeThroughDaemon(std::move(call), std::move(helperArguments), defaultFailure,
                           std::move(completion));
    } else {
        runDirectHelperCommand(std::move(helperArguments), std::move(completion));
    }
}

void PrivilegedSMCWriter::routeThroughDaemon(HelperDaemonRoute::Call call,
                                             std::vector<std::string> helperArguments,
                                             const char* defaultFailure,
                                             WriteCompletion completion) {
    // A weak pointer lets a writer that is being destroyed drop this work instead of being kept
    // alive by it.
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    busQueue_.async([weak, call = std::move(call), helperArguments = std::move(helperArguments),
                     defaultFailure, completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        const HelperDaemonRoute::Reply reply = self->daemonRoute_.call(call);
        // When the daemon cannot be reached, the route is given up, so later writes go straight to
        // the helper program until makeEligibleAgain; this write is retried there at once.
        if (!reply.reached) {
            self->daemonRoute_.giveUp();
            self->runDirectHelperCommand(std::move(helperArguments), std::move(completion));
            return;
        }
        if (reply.success) {
            self->complete(std::move(completion), std::nullopt);
            return;
        }
        // When the daemon refused the write, a set-user-id helper gets a second try; without one,
        // the daemon's message, or the default text if it is empty, becomes the error.
        if (auto helper = self->locator_.helperToRun(); helper && isHelperSetuid(*helper)) {
            self->runDirectHelperCommand(std::move(helperArguments), std::move(completion));
            return;
        }
        self->complete(
            std::move(completion),
            SMCError::writeFailed(reply.message.empty() ? defaultFailure : reply.message));
    });
}

WriteResult PrivilegedSMCWriter::runHelper(const std::string& path, bool isSetuid,
                                           const std::vector<std::string>& arguments) const {
    // The sudo used is the layout's, not one found on PATH.
    return runHelperProcess(path, isSetuid, arguments, layout().sudo());
}

void PrivilegedSMCWriter::runDirectHelperCommand(std::vector<std::string> arguments,
                                                 WriteCompletion completion) {
    // Chosen anew at each write, so a helper installed while the program runs is picked up.
    auto helper = locator_.helperToRun();
    if (!helper) {
        complete(std::move(completion), SMCError::writeFailed(Text::helperNotFound));
        return;
    }
    const bool setuid = isHelperSetuid(*helper);
    if (!setuid && !isExecutableFile(layout().sudo())) {
        // Nothing can run it as root: a missing authorization, said once, rather than a failed
        // program start on every tick.
        complete(std::move(completion), SMCError::privilegedRequired());
        return;
    }
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    // Helper runs block until the process exits, so they run on `writerQueue_`, one after another,
    // away from the caller.
    writerQueue_.async([weak, path = *helper, setuid, arguments = std::move(arguments),
                        completion = std::move(completion)]() mutable {
        if (auto self = weak.lock()) {
            self->complete(std::move(completion), self->runHelper(path, setuid, arguments));
        }
    });
}

void PrivilegedSMCWriter::setFanRPM(std::int64_t index, float rpm, WriteCompletion completion) {
    // Bad input is rejected before any route is chosen, and the completion is called directly
    // rather than posted.
    if (!isFanIndex(index) || !std::isfinite(rpm)) {
        if (completion) {
            completion(SMCError::writeFailed(Text::invalidFanOrRPM));
        }
        return;
    }
    if (isRunningAsRoot()) {
        writeAsRoot(
            [index, rpm](SMCService& smc) {
                // Either write may throw SMCError, which writeAsRoot turns into the result.
                smc.writeFanMode(index, FanMode::manual);
                smc.writeFanTargetRPM(index, rpm);
                return std::optional<SMCError>();
            },
            completion);
        return;
    }
    // The helper gets the speed as text: for example, index 1 and 1800.0f become {setRPM, "1",
    // "1800.0"}.
    routeWrite([index, rpm](SMCHelperClient& client) { return client.SetFanRPM(index, rpm); },
               {Cmd::setRPM, std::to_string(index), shortestSpeedText(rpm)},
               Text::daemonWriteFailed, std::move(completion));
}

void PrivilegedSMCWriter::setFanMode(std::int64_t index, FanMode mode, WriteCompletion completion) {
    if (!isFanIndex(index)) {
        if (completion) {
            completion(SMCError::writeFailed(Text::invalidFan));
        }
        return;
    }
    if (isRunningAsRoot()) {
        writeAsRoot(
            [index, mode](SMCService& smc) {
                smc.writeFanMode(index, mode);
                return std::optional<SMCError>();
            },
            completion);
        return;
    }
    // The mode goes to both the daemon and the helper as its integer value.
    const auto raw = static_cast<std::int64_t>(mode);
    routeWrite([index, raw](SMCHelperClient& client) { return client.SetFanMode(index, raw); },
               {Cmd::setMode, std::to_string(index), std::to_string(raw)}, Text::daemonWriteFailed,
               std::move(completion));
}

void PrivilegedSMCWriter::restoreAllFansToAuto(WriteCompletion completion) {
    cancelCalibration(); // its fan goes back with the rest
    if (isRunningAsRoot()) {
        writeAsRoot([](SMCService& smc) { return smc.resetAllFansToAutomatic(); }, completion);
        return;
    }
    routeWrite([](SMCHelperClient& client) { return client.ResetAllFansToAuto(); },
               {Cmd::resetAuto}, Text::resetFailed, std::move(completion));
}

// Blocks for at most `timeoutSeconds` while the fans are reset, waiting on a signal from the
// queued work. Unlike routeWrite, it prefers the set-user-id helper over the daemon, never uses
// sudo, and ignores the result.
void PrivilegedSMCWriter::restoreAllFansToAutoSynchronously(double timeoutSeconds) {
    cancelCalibration();
    if (isRunningAsRoot()) {
        waitForCalibrationEnd(timeoutSeconds); // measured here: its fan goes back first
        restoreAllFansToAuto(nullptr);
        return;
    }
    // Nothing could run the reset without a prompt, so it returns at once.
    if (checkPrivilegeStatus() == PrivilegedWriteMode::unauthorized) {
        return;
    }
    struct Signal {
        std::mutex mutex;
        std::condition_variable done;
        bool signalled = false;
        void fire() {
            {
                std::lock_guard guard(mutex);
                signalled = true;
            }
            done.notify_all();
        }
    };
    // Shared, so the queued work can still fire it after this call has returned on timeout.
    auto signal = std::make_shared<Signal>();
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    auto helper = locator_.helperToRun();
    if (helper && isHelperSetuid(*helper)) {
        writerQueue_.async([weak, path = *helper, signal] {
            if (auto self = weak.lock()) {
                (void)self->runHelper(path, true, {Cmd::resetAuto});
            }
            // Fired even when the writer is gone, so the waiter does not sit out the whole
            // timeout.
            signal->fire();
        });
    } else if (shouldAttemptDaemon()) {
        // Called on the route directly, so an unreached daemon is not given up here.
        busQueue_.async([weak, signal] {
            if (auto self = weak.lock()) {
                (void)self->daemonRoute_.call(
                    [](SMCHelperClient& client) { return client.ResetAllFansToAuto(); });
            }
            signal->fire();
        });
    } else {
        return;
    }
    // The predicate guards against spurious wakeups; the wait ends on the signal or at the
    // timeout.
    std::unique_lock lock(signal->mutex);
    signal->done.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                          [&] { return signal->signalled; });
}

void PrivilegedSMCWriter::drain() {
    // Each queue is waited out in turn; a second pass over `busQueue_` catches any bus work queued
    // while the others drained.
    busQueue_.drain();
    writerQueue_.drain();
    policyQueue_.drain();
    busQueue_.drain();
    unitStatus_.drain();
}

} // namespace ventoral

// Authorization and Low Power Mode: the operations that may ask for administrator rights.
#include "application/privileged/PrivilegedSMCWriter.h"
#include "core/helper/HelperProtocol.h"
#include "helper/dbus/SMCHelperClient.h"
#include "platform/power/LowPowerModeSwitch.h"

namespace ventoral {

namespace Text = PrivilegedWriterText;
namespace Cmd = HelperProtocol::Command;

// Runs on writerQueue_ through a weak pointer: if the writer is gone, the completion is never
// called. A failure with no message becomes privilegedRequired, and one with a message becomes
// writeFailed carrying it.
void PrivilegedSMCWriter::runElevated(std::vector<std::string> command, bool registerAfter,
                                      WriteCompletion completion) {
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    writerQueue_.async([weak, command = std::move(command), registerAfter,
                        completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        ElevationOutcome outcome = self->platform_.runElevated
                                       ? self->platform_.runElevated(command)
                                       : runWithPkexec(self->layout().pkexec(), command);
        switch (outcome.kind) {
        case ElevationOutcome::Kind::failed:
            self->complete(std::move(completion), outcome.message.empty()
                                                      ? SMCError::privilegedRequired()
                                                      : SMCError::writeFailed(outcome.message));
            return;
        case ElevationOutcome::Kind::unavailable:
            self->complete(std::move(completion), SMCError::privilegedRequired());
            return;
        case ElevationOutcome::Kind::succeeded:
            break;
        }
        // Lets the daemon route be tried again after an earlier giveUp, since the elevated run may
        // have installed or restarted it.
        self->daemonRoute_.makeEligibleAgain();
        if (registerAfter) {
            try {
                // Registration errors are swallowed, so the completion still reports success.
                self->registerDaemon();
            } catch (const SMCError&) {
                // The helper works without its daemon.
            }
        } else {
            self->unitStatus_.refreshNow(); // the install changed what is there
        }
        self->complete(std::move(completion), std::nullopt);
    });
}

// Succeeds at once when running as root or when already in any mode other than unauthorized. That
// completion is called directly on the caller's thread rather than through complete.
void PrivilegedSMCWriter::authorize(WriteCompletion completion) {
    if (isRunningAsRoot() || checkPrivilegeStatus() != PrivilegedWriteMode::unauthorized) {
        if (completion) {
            completion(std::nullopt);
        }
        return;
    }
    auto source = locator_.installSource();
    if (!source) {
        complete(std::move(completion), SMCError::writeFailed(Text::helperNotLocated));
        return;
    }
    // Installs the helper with elevation and then registers its daemon.
    runElevated({*source, Cmd::install}, true, std::move(completion));
}

// Both branches queue on writerQueue_. As root the switch is tried directly, and a failed switch
// is reported as lowPowerModeFailed.
void PrivilegedSMCWriter::setLowPowerMode(bool enabled, WriteCompletion completion) {
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    if (isRunningAsRoot()) {
        writerQueue_.async([weak, enabled, completion = std::move(completion)]() mutable {
            if (auto self = weak.lock()) {
                LowPowerModeSwitch profiles(self->platform_.sysfsRoot, self->platform_.systemBus);
                self->complete(std::move(completion),
                               profiles.setLowPowerMode(enabled)
                                   ? WriteResult()
                                   : WriteResult(SMCError::writeFailed(Text::lowPowerModeFailed)));
            }
        });
        return;
    }
    // The rest runs off the caller's thread, one step after another.
    writerQueue_.async([weak, enabled, completion = std::move(completion)]() mutable {
        if (auto self = weak.lock()) {
            self->setLowPowerModeAsUser(enabled, std::move(completion));
        }
    });
}

// The routes are tried in order: the profile daemon, a set-user-id helper, the helper daemon over
// the bus, then an elevated install-and-switch. The value is passed as "1" or "0".
void PrivilegedSMCWriter::setLowPowerModeAsUser(bool enabled, WriteCompletion completion) {
    const std::string value = enabled ? "1" : "0";
    // A user may switch through the profile daemon without any elevation.
    LowPowerModeSwitch profiles(platform_.sysfsRoot, platform_.systemBus);
    // Any result other than true falls through to the next route.
    if (profiles.setThroughDaemon(enabled) == true) {
        complete(std::move(completion), std::nullopt);
        return;
    }
    if (auto helper = locator_.helperToRun(); helper && isHelperSetuid(*helper)) {
        // An empty WriteResult means success, so a falsy result finishes here. A failure skips the
        // bus and goes to the elevated fallback.
        if (!runHelper(*helper, true, {Cmd::setLowPowerMode, value})) {
            complete(std::move(completion), std::nullopt);
            return;
        }
        runElevatedLowPowerModeFallback(value, std::move(completion));
        return;
    }
    if (!shouldAttemptDaemon()) {
        runElevatedLowPowerModeFallback(value, std::move(completion));
        return;
    }
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    // The bus call runs on busQueue_, so a slow or absent daemon does not hold up writerQueue_.
    busQueue_.async([weak, enabled, value, completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        const HelperDaemonRoute::Reply reply = self->daemonRoute_.call(
            [enabled](SMCHelperClient& client) { return client.SetLowPowerMode(enabled); });
        if (!reply.reached) {
            // An unreachable daemon is given up on, so daemonUnavailableForSession reports it
            // until makeEligibleAgain clears that.
            self->daemonRoute_.giveUp();
        }
        if (reply.reached && reply.success) {
            self->complete(std::move(completion), std::nullopt);
            return;
        }
        // Both a refusal and an unreachable daemon end in the elevated fallback.
        self->runElevatedLowPowerModeFallback(value, std::move(completion));
    });
}

void PrivilegedSMCWriter::runElevatedLowPowerModeFallback(const std::string& argVal,
                                                          WriteCompletion completion) {
    // registerAfter is false here, so a successful run refreshes the unit status instead of
    // registering the daemon.
    auto source = locator_.installSource();
    if (!source) {
        // Without a helper there is nothing to run as root that knows this machine's profiles.
        complete(std::move(completion), SMCError::writeFailed(Text::helperNotLocated));
        return;
    }
    // One run installs and switches: one prompt.
    runElevated({*source, Cmd::install, Cmd::setLowPowerMode, argVal}, false,
                std::move(completion));
}

} // namespace ventoral

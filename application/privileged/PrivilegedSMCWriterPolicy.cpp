// The machine's own fan policy, which only the helper's daemon keeps.
#include "application/privileged/PrivilegedSMCWriter.h"
#include "helper/dbus/SMCHelperClient.h"

namespace ventoral {

// Runs on busQueue_ and holds only a weak pointer. If the writer is destroyed before the task
// runs, the task returns and done is never called. On every other path done receives a status,
// which is empty whenever the daemon is skipped, unreachable or unsuccessful.
void PrivilegedSMCWriter::readSystemPolicy(SystemPolicyReading done) {
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    busQueue_.async([weak, done = std::move(done)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::optional<PolicyStatus> status;
        // Asking is no write: a daemon that does not answer is not given up for it.
        if (self->shouldAttemptDaemon()) {
            const HelperDaemonRoute::Reply reply = self->daemonRoute_.call(
                [](SMCHelperClient& client) { return client.SystemPolicyStatus(); });
            if (reply.reached && reply.success) {
                try {
                    // Any std::exception from parsing or from policyStatusFromJson leaves status
                    // empty.
                    status = policyStatusFromJson(json::parse(reply.message));
                } catch (const std::exception&) {
                    // A daemon of another version: as if it kept none.
                }
            }
        }
        // The daemon is asked before this check, so an empty callback still costs a bus round
        // trip.
        if (!done) {
            return;
        }
        // With no postToMain, done runs on busQueue_'s thread.
        if (self->platform_.postToMain) {
            self->platform_.postToMain([done = std::move(done), status] { done(status); });
        } else {
            done(status);
        }
    });
}

// The policy is serialised to text when this is called, so later changes to policy do not reach
// the queued task. The task runs on policyQueue_, not busQueue_.
void PrivilegedSMCWriter::setSystemPolicy(const SystemPolicy& policy, WriteCompletion completion) {
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    policyQueue_.async([weak, document = toJson(policy).dump(),
                        completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Both shouldAttemptDaemon and a systemBus factory are required, and a null connection
        // from the factory also fails with systemPolicyNeedsDaemon.
        auto connection = self->shouldAttemptDaemon() && self->platform_.systemBus
                              ? self->platform_.systemBus()
                              : nullptr;
        if (!connection) {
            self->complete(std::move(completion), SMCError::writeFailed(systemPolicyNeedsDaemon));
            return;
        }
        // Stays as constructed when the daemon reports success.
        WriteResult result;
        try {
            SMCHelperClient client(*connection);
            const auto [succeeded, message] = client.SetSystemPolicyAfterPrompt(document);
            if (!succeeded) {
                result = SMCError::writeFailed(message);
            }
        } catch (const sdbus::Error& error) {
            // Only the D-Bus NoReply error maps to systemPolicyNoAnswer, and every other
            // sdbus::Error maps to systemPolicyNeedsDaemon. Exceptions of other types are not
            // caught here.
            result = SMCError::writeFailed(error.getName() == "org.freedesktop.DBus.Error.NoReply"
                                               ? std::string(systemPolicyNoAnswer)
                                               : std::string(systemPolicyNeedsDaemon));
        }
        self->complete(std::move(completion), result);
    });
}

} // namespace ventoral

// The machine's own fan policy, which only the helper's daemon keeps.
#include "application/privileged/PrivilegedSMCWriter.h"
#include "helper/dbus/SMCHelperClient.h"

namespace ventoral {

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
                    status = policyStatusFromJson(json::parse(reply.message));
                } catch (const std::exception&) {
                    // A daemon of another version: as if it kept none.
                }
            }
        }
        if (!done) {
            return;
        }
        if (self->platform_.postToMain) {
            self->platform_.postToMain([done = std::move(done), status] { done(status); });
        } else {
            done(status);
        }
    });
}

void PrivilegedSMCWriter::setSystemPolicy(const SystemPolicy& policy, WriteCompletion completion) {
    std::weak_ptr<PrivilegedSMCWriter> weak = weak_from_this();
    busQueue_.async([weak, document = toJson(policy).dump(),
                     completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!self->shouldAttemptDaemon()) {
            self->complete(std::move(completion), SMCError::writeFailed(systemPolicyNeedsDaemon));
            return;
        }
        const HelperDaemonRoute::Reply reply =
            self->daemonRoute_.call([&document](SMCHelperClient& client) {
                return client.SetSystemPolicyAfterPrompt(document);
            });
        if (!reply.reached) {
            self->complete(std::move(completion), SMCError::writeFailed(systemPolicyNeedsDaemon));
        } else if (!reply.success) {
            self->complete(std::move(completion), SMCError::writeFailed(reply.message));
        } else {
            self->complete(std::move(completion), std::nullopt);
        }
    });
}

} // namespace ventoral

/*
 * Decides without blocking whether a bus client may take an action. ask queues a verdict under the
 * key (sender, action), and only the first verdict queued for a key starts a query:
 * GetConnectionUnixUser on the bus daemon, and then polkit's CheckAuthorization for any uid but 0.
 * settle records the answer and calls every queued verdict. known serves recorded answers, and
 * forget drops a client's answers and marks its open queries so their results are not recorded.
 * Both maps share one mutex, and verdicts are called outside it.
 */
#include "helper/daemon/CallerCheck.h"

#include "core/helper/HelperProtocol.h"

#include <sdbus-c++/sdbus-c++.h>
#include <syncstream>

namespace ventoral {
namespace {

constexpr const char* busDaemonName = "org.freedesktop.DBus";
constexpr const char* polkitName = "org.freedesktop.PolicyKit1";
constexpr const char* polkitPath = "/org/freedesktop/PolicyKit1/Authority";
constexpr const char* polkitAuthority = "org.freedesktop.PolicyKit1.Authority";
// A prompt in the caller's session may take a while to be answered.
constexpr std::uint32_t allowUserInteraction = 1;
// The authorization call waits this long, so an interactive prompt has time to be answered.
constexpr auto promptTimeout = std::chrono::seconds(HelperProtocol::promptSeconds);

using AuthorizationResult = sdbus::Struct<bool, bool, std::map<std::string, std::string>>;

} // namespace

CallerCheck::CallerCheck(sdbus::IConnection& connection, std::ostream& log)
    : busDaemon_(sdbus::createProxy(connection, busDaemonName, "/org/freedesktop/DBus")),
      polkit_(sdbus::createProxy(connection, polkitName, polkitPath)), log_(log) {
    busDaemon_->finishRegistration();
    polkit_->finishRegistration();
}

CallerCheck::~CallerCheck() = default;

std::optional<bool> CallerCheck::known(const std::string& sender, const char* action) {
    std::lock_guard guard(lock_);
    auto it = answers_.find({sender, action});
    if (it == answers_.end()) {
        return std::nullopt;
    }
    const auto age = std::chrono::steady_clock::now() - it->second.at;
    // setSystemPolicy answers are kept only briefly, so each new request asks polkit again.
    const bool askedEachTime = std::string_view(action) == HelperProtocol::Action::setSystemPolicy;
    // For example a refusal 12 seconds old is dropped and asked again, as is an allowance of
    // setSystemPolicy of the same age; any other allowance stays until forget.
    if ((!it->second.allowed && age >= refusalLifetime) ||
        (askedEachTime && age >= askedEachTimeLifetime)) {
        return std::nullopt;
    }
    return it->second.allowed;
}

void CallerCheck::ask(const std::string& sender, const char* action, Verdict verdict) {
    Key key{sender, action};
    {
        std::lock_guard guard(lock_);
        // operator[] creates the entry on first use; only the caller whose verdict is the first in
        // it sends the query.
        auto& pending = pending_[key];
        pending.verdicts.push_back(std::move(verdict));
        if (pending.verdicts.size() > 1) {
            return; // answered with the first
        }
    }
    try {
        // The lock is already released here, since settle takes it again from the reply handler.
        busDaemon_->callMethodAsync("GetConnectionUnixUser")
            .onInterface(busDaemonName)
            .withArguments(sender)
            .uponReplyInvoke([this, key](const sdbus::Error* error, std::uint32_t uid) {
                if (error) {
                    settle(key, false); // a client that is already gone may do nothing
                } else if (uid == 0) {
                    settle(key, true);
                } else {
                    askPolkit(key);
                }
            });
    } catch (const sdbus::Error&) {
        // A call that cannot even be sent settles as refused.
        settle(key, false);
    }
}

void CallerCheck::askPolkit(const Key& key) {
    // Shared by a reply error and a send failure: both are logged and settle as refused.
    auto failed = [this, key](const sdbus::Error& error) {
        std::osyncstream(log_) << "VentoralHelper: polkit could not be asked (" << error.getName()
                               << "); only root may control the fans\n"
                               << std::flush;
        settle(key, false);
    };
    try {
        // The subject is the client's bus name, so polkit judges the connection that asked.
        const sdbus::Struct<std::string, std::map<std::string, sdbus::Variant>> subject{
            "system-bus-name", {{"name", sdbus::Variant(key.first)}}};
        polkit_->callMethodAsync("CheckAuthorization")
            .onInterface(polkitAuthority)
            .withTimeout(promptTimeout)
            .withArguments(subject, key.second, std::map<std::string, std::string>{},
                           allowUserInteraction, std::string())
            .uponReplyInvoke(
                [this, key, failed](const sdbus::Error* error, AuthorizationResult result) {
                    if (error) {
                        failed(*error);
                    } else {
                        // The result's first field is polkit's is-authorized flag; its other
                        // fields are not read.
                        settle(key, std::get<0>(result));
                    }
                });
    } catch (const sdbus::Error& error) {
        failed(error);
    }
}

void CallerCheck::settle(const Key& key, bool allowed) {
    // Only refusals are logged; an allowance is recorded without a line.
    if (!allowed) {
        std::osyncstream(log_) << "VentoralHelper: refused " << key.second << " to " << key.first
                               << "\n"
                               << std::flush;
    }
    std::vector<Verdict> verdicts;
    {
        std::lock_guard guard(lock_);
        auto it = pending_.find(key);
        // No pending entry means the key was already settled, so a second answer does nothing.
        if (it == pending_.end()) {
            return;
        }
        // For a client that left meanwhile, the answer is not stored, but the verdicts still
        // waiting are called.
        if (!it->second.forgotten) {
            answers_[key] = {allowed, std::chrono::steady_clock::now()};
        }
        verdicts = std::move(it->second.verdicts);
        // The entry is erased before the verdicts run, so a verdict that asks again starts a new
        // query instead of joining a finished one.
        pending_.erase(it);
    }
    for (const Verdict& verdict : verdicts) {
        verdict(allowed);
    }
}

void CallerCheck::forget(const std::string& sender) {
    std::lock_guard guard(lock_);
    for (auto it = answers_.begin(); it != answers_.end();) {
        // erase returns the next iterator, so the walk continues safely while removing entries.
        it = it->first.first == sender ? answers_.erase(it) : std::next(it);
    }
    // Open queries are only marked, not removed, so their replies still find their entries in
    // settle.
    for (auto& [key, pending] : pending_) {
        if (key.first == sender) {
            pending.forgotten = true;
        }
    }
}

} // namespace ventoral

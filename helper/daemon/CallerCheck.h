#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sdbus {
class IConnection;
class IProxy;
} // namespace sdbus

namespace ventoral {

// Whether a bus client may do what it asks, as polkit decides for the client's connection
// (root always may). Nothing waits for polkit: an answer comes back through the bus's event
// loop, so a prompt nobody answers holds up only the request that needs it. An answer is kept
// for the connection until it leaves the bus, so a steady stream of writes costs one check; a
// refusal is asked again after a while, in case the user has since authenticated. Changing the
// system policy is asked each time (polkit keeps an administrator's word for a few minutes
// itself), not for as long as the connection lasts. Without polkit on the bus, only root may.
class CallerCheck {
public:
    using Verdict = std::function<void(bool allowed)>;

    CallerCheck(sdbus::IConnection& connection, std::ostream& log);
    ~CallerCheck();
    CallerCheck(const CallerCheck&) = delete;
    CallerCheck& operator=(const CallerCheck&) = delete;

    // The answer kept for `sender` and `action`, if there is one.
    std::optional<bool> known(const std::string& sender, const char* action);
    // Asks, and calls `verdict` from the event loop once it is answered. Asked once however
    // often it is asked meanwhile.
    void ask(const std::string& sender, const char* action, Verdict verdict);
    // The client left: what was decided of it goes, and an answer still to come is not kept.
    void forget(const std::string& sender);

private:
    using Key = std::pair<std::string, std::string>;
    void askPolkit(const Key& key);
    void settle(const Key& key, bool allowed);

    struct Answer {
        bool allowed = false;
        std::chrono::steady_clock::time_point at;
    };
    struct Pending {
        std::vector<Verdict> verdicts;
        bool forgotten = false;
    };
    static constexpr std::chrono::seconds refusalLifetime{10};
    // Long enough for the request that asked to be done.
    static constexpr std::chrono::seconds askedEachTimeLifetime{10};

    std::unique_ptr<sdbus::IProxy> busDaemon_;
    std::unique_ptr<sdbus::IProxy> polkit_;
    std::ostream& log_;
    std::mutex lock_;
    std::map<Key, Answer> answers_;
    std::map<Key, Pending> pending_;
};

} // namespace ventoral

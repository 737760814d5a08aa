#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ventoral {

// What a request does to fans: nothing, one of them, or all.
struct RequestedFans {
    enum class Kind { none, one, all } kind = Kind::none;
    std::int64_t index = -1;
    static RequestedFans one(std::int64_t fan) { return {Kind::one, fan}; }
    static RequestedFans all() { return {Kind::all, -1}; }
    bool covers(const RequestedFans& other) const {
        return other.kind != Kind::none &&
               (kind == Kind::all || other.kind == Kind::all || index == other.index);
    }
};

// Holds a client's requests while its authorization is asked, without holding up anybody
// else's: each client's requests still run in the order it sent them, and those of a client
// that left before its answer came never run.
class RequestGate {
public:
    // The answer kept for a client and action, if there is one.
    using Known = std::function<std::optional<bool>(const std::string& sender, const char* action)>;
    // Asks for one, calling back once it is answered (from the event loop, later).
    using Ask = std::function<void(const std::string& sender, const char* action,
                                   std::function<void(bool)> answered)>;

    RequestGate(Known known, Ask ask);

    using Fans = RequestedFans;

    // Runs `work` once `action` is decided for `sender` (none: nothing to decide) and every
    // earlier request of the same sender has run; at once when nothing stands in the way.
    // `dropped` answers it instead when a hand-back overtakes it.
    void submit(const std::string& sender, const char* action, std::function<void()> work,
                Fans fans = {}, std::function<void()> dropped = {});
    // A hand-back (of one fan, or all) waits for nothing, not even its sender's own requests
    // still waiting for polkit: it runs at once, and those of them it overtakes for the same
    // fans are dropped, so that what the sender asked last is what holds.
    void handBack(const std::string& sender, Fans fans, std::function<void()> work);
    void forget(const std::string& sender);
    // Requests waiting, of every client.
    std::size_t waiting() const;

private:
    struct Request {
        const char* action;
        std::function<void()> work;
        Fans fans;
        std::function<void()> dropped;
    };
    struct Queue {
        std::deque<Request> requests;
        bool asking = false;
    };
    // Runs what may run of `sender`'s queue, and asks for the next answer it waits for.
    void advance(const std::string& sender);

    Known known_;
    Ask ask_;
    mutable std::mutex lock_;
    std::map<std::string, Queue> queues_;
};

} // namespace ventoral

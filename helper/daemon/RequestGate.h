#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ventoral {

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

    // Runs `work` once `action` is decided for `sender` (none: nothing to decide) and every
    // earlier request of the same sender has run; at once when nothing stands in the way.
    void submit(const std::string& sender, const char* action, std::function<void()> work);
    void forget(const std::string& sender);
    // Requests waiting, of every client.
    std::size_t waiting() const;

private:
    struct Request {
        const char* action;
        std::function<void()> work;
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

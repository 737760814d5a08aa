/*
 * Keeps a queue of pending requests per sender. submit appends to it, and advance runs requests
 * from the front until one needs an answer that is not yet known; the queue then waits with asking
 * set until ask_ calls back. The callback only clears asking and advances again, so the next pass
 * checks known_ afresh. handBack skips the queue and drops the queued requests it covers. forget
 * erases the sender's queue, so a late answer finds nothing to run.
 */
#include "helper/daemon/RequestGate.h"

#include <vector>

namespace ventoral {

RequestGate::RequestGate(Known known, Ask ask) : known_(std::move(known)), ask_(std::move(ask)) {}

void RequestGate::submit(const std::string& sender, const char* action, std::function<void()> work,
                         Fans fans, std::function<void()> dropped) {
    {
        std::lock_guard guard(lock_);
        // The map creates the queue on first use; advance erases it again once it is empty.
        queues_[sender].requests.push_back({action, std::move(work), fans, std::move(dropped)});
    }
    advance(sender);
}

void RequestGate::handBack(const std::string& sender, Fans fans, std::function<void()> work) {
    std::vector<std::function<void()>> overtaken;
    {
        std::lock_guard guard(lock_);
        if (auto it = queues_.find(sender); it != queues_.end()) {
            auto& requests = it->second.requests;
            for (auto r = requests.begin(); r != requests.end();) {
                if (fans.covers(r->fans)) {
                    // The dropped callbacks are collected under the lock and run after it is
                    // released, so they may call back into the gate.
                    overtaken.push_back(std::move(r->dropped));
                    r = requests.erase(r);
                } else {
                    ++r;
                }
            }
        }
    }
    for (const auto& drop : overtaken) {
        if (drop) {
            drop();
        }
    }
    work();
    advance(sender); // what was dropped may have been all that waited
}

void RequestGate::advance(const std::string& sender) {
    while (true) {
        std::function<void()> work;
        const char* askFor = nullptr;
        {
            std::lock_guard guard(lock_);
            auto it = queues_.find(sender);
            if (it == queues_.end()) {
                return; // forgotten
            }
            Queue& queue = it->second;
            if (queue.asking) {
                return; // the answer moves it on
            }
            if (queue.requests.empty()) {
                queues_.erase(it);
                return;
            }
            Request& next = queue.requests.front();
            // Any known answer, true or false, lets the work run; only a missing one pauses the
            // queue.
            if (next.action && !known_(sender, next.action)) {
                queue.asking = true;
                askFor = next.action;
            } else {
                work = std::move(next.work);
                queue.requests.pop_front();
            }
        }
        if (askFor) {
            ask_(sender, askFor, [this, sender](bool) {
                {
                    std::lock_guard guard(lock_);
                    auto it = queues_.find(sender);
                    if (it == queues_.end()) {
                        return;
                    }
                    it->second.asking = false;
                }
                advance(sender);
            });
            return;
        }
        // The work runs outside the lock, so it may submit or hand back for the same sender.
        work();
    }
}

void RequestGate::forget(const std::string& sender) {
    std::lock_guard guard(lock_);
    queues_.erase(sender);
}

std::size_t RequestGate::waiting() const {
    std::lock_guard guard(lock_);
    std::size_t count = 0;
    for (const auto& [sender, queue] : queues_) {
        count += queue.requests.size();
    }
    return count;
}

} // namespace ventoral

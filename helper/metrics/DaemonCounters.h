/*
 * Counts hand-backs by reason, refused writes and failed writes in atomics, so bus threads can add
 * while the metrics writer reads without a lock, and copies them with the start time into a
 * snapshot.
 */
#pragma once

#include "helper/metrics/MetricsExposition.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace ventoral {

// What the daemon has done since it started, counted from its bus threads and read by its
// metrics writer.
class DaemonCounters {
public:
    // Wall-clock seconds since the Unix epoch, with fractions, taken once at construction.
    DaemonCounters()
        : startTime_(
              std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                  .count()) {}

    // Adds the number of fans, so one hand-back of three fans counts 3. The kind's value is the
    // index, and it must match its position in allHandBackKinds, which the exposition uses to
    // label index i.
    void handedBack(HandBackKind kind, std::size_t fans) {
        handBacks_[static_cast<std::size_t>(kind)] += fans;
    }
    void refused() { ++refused_; }
    void writeFailed() { ++writeErrors_; }

    // Each counter is loaded on its own, so the copy is not one atomic moment across counters.
    MetricsSnapshot::Counters snapshot() const {
        MetricsSnapshot::Counters c;
        for (std::size_t i = 0; i < handBacks_.size(); ++i) {
            c.handBacks[i] = handBacks_[i].load();
        }
        c.refusedWrites = refused_.load();
        c.writeErrors = writeErrors_.load();
        c.startTimeSeconds = startTime_;
        return c;
    }

private:
    std::array<std::atomic<std::uint64_t>, std::size(allHandBackKinds)> handBacks_{};
    std::atomic<std::uint64_t> refused_{0};
    std::atomic<std::uint64_t> writeErrors_{0};
    double startTime_;
};

} // namespace ventoral

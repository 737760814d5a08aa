/*
 * Drives PowerSourceEventMonitor with two fake event sources, a pipe and a Unix sequenced-packet
 * socket pair, each handed over by a factory lambda. The monitor's watcher reads events on its own
 * thread and passes each counted one to a posting lambda, which here only queues the job under a
 * mutex. The test thread runs those jobs later, standing in for the main thread. Leaving each
 * inner block destroys the monitor, which stops and joins the watcher, so counts read after the
 * block are final.
 */
#include "platform/power/PowerSourceEvents.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace ventoral {
namespace {

// Events from a pipe: each byte is one event, 'p' a power-supply change.
class PipeEvents final : public PowerSourceEvents {
public:
    explicit PipeEvents(int readEnd) : fd_(readEnd) {}
    // The event source owns the read end, so the test closes only the write end itself.
    ~PipeEvents() override { ::close(fd_); }
    int fd() const override { return fd_; }
    bool receive() override {
        char c = 0;
        return ::read(fd_, &c, 1) == 1 && c == 'p';
    }

private:
    int fd_;
};

TEST(PowerSourceEventMonitor, ChangesReachTheMainThread) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::mutex lock;
    std::vector<std::function<void()>> posted;
    int changes = 0;
    {
        PowerSourceEventMonitor monitor([&] { return std::make_unique<PipeEvents>(fds[0]); },
                                        [&](std::function<void()> job) {
                                            std::lock_guard guard(lock);
                                            posted.push_back(std::move(job));
                                        });
        ASSERT_TRUE(monitor.start([&] { ++changes; }));
        // changes reaching 2 below shows the posted jobs still call the first callback, not this
        // no-op one.
        EXPECT_TRUE(monitor.start([] {})); // one watcher only
        // The bytes are 'p', 'x' and 'p'; receive() returns false for the 'x', so two of the three
        // events are posted.
        ASSERT_EQ(::write(fds[1], "pxp", 3), 3);
        testing::waitUntil(
            [&] {
                std::lock_guard guard(lock);
                return posted.size() == 2;
            },
            10);
    } // the monitor stops and joins its watcher here
    ASSERT_EQ(posted.size(), 2u);
    for (auto& job : posted) {
        // The change callback runs only here, on the test thread, when the posted jobs are run.
        job();
    }
    EXPECT_EQ(changes, 2);
    ::close(fds[1]);
}

TEST(PowerSourceEventMonitor, AnUnavailableSourceIsReported) {
    // A factory that yields no source makes start() report failure.
    PowerSourceEventMonitor monitor([] { return nullptr; }, [](std::function<void()>) {});
    EXPECT_FALSE(monitor.start([] {}));
}

// Events as a netlink socket delivers them, one datagram each; here a datagram is named by its
// subsystem.
class DatagramEvents final : public PowerSourceEvents {
public:
    explicit DatagramEvents(int socket) : fd_(socket) {}
    ~DatagramEvents() override { ::close(fd_); }
    int fd() const override { return fd_; }
    bool receive() override {
        char message[64] = {};
        const ssize_t n = ::recv(fd_, message, sizeof message - 1, 0);
        // n > 0 also turns a hang-up (0) or a read error (-1) into no event; the received bytes
        // must equal the subsystem name exactly.
        return n > 0 && std::string_view(message, static_cast<std::size_t>(n)) == "power_supply";
    }

private:
    int fd_;
};

TEST(PowerSourceEventMonitor, OnlyPowerSupplyDatagramsCountAndAHangUpEndsTheWatcher) {
    int sockets[2];
    // Sequenced packets keep each send a separate datagram, so two names never run together in one
    // recv.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
    std::mutex lock;
    std::vector<std::function<void()>> posted;
    const auto count = [&] {
        std::lock_guard guard(lock);
        return posted.size();
    };
    {
        PowerSourceEventMonitor monitor(
            [&] { return std::make_unique<DatagramEvents>(sockets[0]); },
            [&](std::function<void()> job) {
                std::lock_guard guard(lock);
                posted.push_back(std::move(job));
            });
        ASSERT_TRUE(monitor.start([] {}));
        // Two of the four datagrams name power_supply, so exactly two jobs should be posted.
        for (std::string_view event : {"power_supply", "usb", "power_supply", "drm"}) {
            ASSERT_EQ(::send(sockets[1], event.data(), event.size(), 0),
                      static_cast<ssize_t>(event.size()));
        }
        EXPECT_TRUE(testing::waitUntil([&] { return count() == 2; }, 10));
        ::close(sockets[1]); // the peer goes: the watcher ends by itself, the monitor still stops
    }
    EXPECT_EQ(count(), 2u);
}

} // namespace
} // namespace ventoral

#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace ventoral {

// Writes the daemon's exposition for node_exporter's textfile collector: every interval and at
// once when asked, replacing the file whole. A folder that is missing, read-only or full costs
// one log line per kind of failure and nothing else: the fans never wait for it.
class MetricsTextfileWriter {
public:
    using Exposition = std::function<std::string()>;

    // `folder`: where to write; none: `fallback` whenever that folder exists, else nowhere.
    // Temporaries an interrupted write left are cleared away first.
    MetricsTextfileWriter(std::optional<std::string> folder, std::optional<std::string> fallback,
                          Exposition exposition, std::ostream& log,
                          std::chrono::milliseconds interval);
    ~MetricsTextfileWriter();
    MetricsTextfileWriter(const MetricsTextfileWriter&) = delete;
    MetricsTextfileWriter& operator=(const MetricsTextfileWriter&) = delete;

    // Write again now (after a hand-back), without waiting for it.
    void writeSoon();
    // Write now, on the caller's thread.
    void writeNow();
    // The folder the next write goes to; none when nothing is written.
    std::optional<std::string> folder() const;

private:
    void run();
    void writeOnce();

    std::optional<std::string> folder_;
    std::optional<std::string> fallback_;
    Exposition exposition_;
    std::ostream& log_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::mutex writing_; // one write at a time, whichever thread asks
    std::condition_variable wake_;
    bool stopping_ = false;
    bool requested_ = true; // the first write at once
    std::string lastFailure_;
    std::thread thread_;
};

} // namespace ventoral

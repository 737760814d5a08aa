/*
 * Runs a background thread that rewrites the metrics file for node_exporter's textfile collector.
 * The constructor clears leftover temporaries and then starts the thread. `run` waits on `wake_`
 * until the interval passes, `writeSoon` sets `requested_`, or the destructor sets `stopping_`,
 * and each time it calls `writeOnce`. `writeNow` reaches the same `writeOnce` on the caller's
 * thread, and `writing_` keeps the two paths from overlapping.
 */
#include "helper/metrics/MetricsTextfileWriter.h"

#include "helper/metrics/MetricsExposition.h"
#include "platform/files/AtomicFile.h"

#include <filesystem>
#include <syncstream>
#include <utility>

namespace ventoral {

namespace {

// A daemon killed between writing and renaming leaves its temporary behind; node_exporter skips
// it (only *.prom counts), but each would stay.
void clearTemporaries(const std::string& folder) {
    // The prefix is the file name plus the atomic-write suffix, and `rfind(prefix, 0) == 0` is a
    // starts-with test. With an error code, a folder that cannot be listed just gives an empty
    // loop, and a failed removal is ignored.
    const std::string prefix = std::string(MetricsTextfile::fileName) + atomicTemporarySuffix;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

} // namespace

MetricsTextfileWriter::MetricsTextfileWriter(std::optional<std::string> folder,
                                             std::optional<std::string> fallback,
                                             Exposition exposition, std::ostream& log,
                                             std::chrono::milliseconds interval)
    : folder_(std::move(folder)), fallback_(std::move(fallback)),
      exposition_(std::move(exposition)), log_(log), interval_(interval) {
    // Only the folder resolved now is cleared. A fallback folder that appears later keeps any
    // temporaries it already holds.
    if (auto target = this->folder()) {
        clearTemporaries(*target);
    }
    // The thread starts last, after every member it reads has been initialised.
    thread_ = std::thread([this] { run(); });
}

MetricsTextfileWriter::~MetricsTextfileWriter() {
    {
        std::lock_guard guard(mutex_);
        // `stopping_` is set under `mutex_` so that `run` cannot check its predicate, miss the
        // change, and then sleep for a whole interval.
        stopping_ = true;
    }
    wake_.notify_all();
    // The join waits for a write in progress to finish before the members it uses are destroyed.
    thread_.join();
}

void MetricsTextfileWriter::writeSoon() {
    {
        std::lock_guard guard(mutex_);
        requested_ = true;
    }
    wake_.notify_all();
}

std::optional<std::string> MetricsTextfileWriter::folder() const {
    if (folder_) {
        return folder_;
    }
    std::error_code error;
    if (fallback_ && std::filesystem::is_directory(*fallback_, error)) {
        return fallback_;
    }
    return std::nullopt;
}

void MetricsTextfileWriter::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The wait also returns on timeout with the predicate false, and the loop still writes
        // then; that gives the periodic write. Because `requested_` starts true, the first pass
        // writes at once.
        wake_.wait_for(lock, interval_, [this] { return stopping_ || requested_; });
        if (stopping_) {
            break;
        }
        requested_ = false;
        // `mutex_` is released during the write so `writeSoon` and the destructor never block on a
        // slow disk.
        lock.unlock();
        writeOnce();
        lock.lock();
    }
}

void MetricsTextfileWriter::writeNow() {
    writeOnce();
}

void MetricsTextfileWriter::writeOnce() {
    // `writing_` also guards `lastFailure_`, which both threads update.
    std::lock_guard guard(writing_);
    // The folder is resolved on every write, so a fallback folder created after startup is picked
    // up on the next pass.
    const auto target = folder();
    if (!target) {
        return;
    }
    const std::string path = *target + "/" + MetricsTextfile::fileName;
    std::string why;
    if (writeFileAtomically(path, exposition_(), 0644, &why)) {
        // A success after a logged failure is logged once, and clearing `lastFailure_` lets the
        // same failure be reported again if it recurs.
        if (!lastFailure_.empty()) {
            std::osyncstream(log_) << "VentoralHelper: metrics written to " << path << " again\n"
                                   << std::flush;
            lastFailure_.clear();
        }
        return;
    }
    // Once per kind of failure: a full disk must not fill the journal as well.
    if (why != lastFailure_) {
        std::osyncstream(log_) << "VentoralHelper: metrics could not be written to " << path << ": "
                               << why << "\n"
                               << std::flush;
        lastFailure_ = why;
    }
}

} // namespace ventoral

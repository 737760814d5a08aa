#include "helper/metrics/MetricsTextfileWriter.h"

#include "helper/metrics/MetricsExposition.h"
#include "platform/files/AtomicFile.h"

#include <filesystem>
#include <utility>

namespace ventoral {

MetricsTextfileWriter::MetricsTextfileWriter(std::optional<std::string> folder,
                                             Exposition exposition, std::ostream& log,
                                             std::chrono::milliseconds interval)
    : folder_(std::move(folder)), exposition_(std::move(exposition)), log_(log),
      interval_(interval), thread_([this] { run(); }) {}

MetricsTextfileWriter::~MetricsTextfileWriter() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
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
    if (std::filesystem::is_directory(MetricsTextfile::defaultFolder, error)) {
        return std::string(MetricsTextfile::defaultFolder);
    }
    return std::nullopt;
}

void MetricsTextfileWriter::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, interval_, [this] { return stopping_ || requested_; });
        if (stopping_) {
            break;
        }
        requested_ = false;
        lock.unlock();
        writeOnce();
        lock.lock();
    }
}

void MetricsTextfileWriter::writeNow() {
    writeOnce();
}

void MetricsTextfileWriter::writeOnce() {
    std::lock_guard guard(writing_);
    const auto target = folder();
    if (!target) {
        return;
    }
    const std::string path = *target + "/" + MetricsTextfile::fileName;
    std::string why;
    if (writeFileAtomically(path, exposition_(), 0644, &why)) {
        if (!lastFailure_.empty()) {
            log_ << "VentoralHelper: metrics written to " << path << " again\n";
            log_.flush();
            lastFailure_.clear();
        }
        return;
    }
    // Once per kind of failure: a full disk must not fill the journal as well.
    if (why != lastFailure_) {
        log_ << "VentoralHelper: metrics could not be written to " << path << ": " << why << "\n";
        log_.flush();
        lastFailure_ = why;
    }
}

} // namespace ventoral

/*
 * Caches hwmon integer readings by file path for the length of a pass, so readers sharing an entry
 * hit the file once per pass. Outside beginPass/endPass every read goes to the file. Entries are
 * handed out as shared pointers and tracked weakly. The file is read without the mutex held.
 */
#include "platform/hwmon/HwmonReadingMemo.h"

namespace ventoral {

std::shared_ptr<HwmonReadingMemo::Entry> HwmonReadingMemo::entry(const std::string& path) {
    std::lock_guard guard(mutex_);
    auto& slot = entries_[path];
    if (auto existing = slot.lock()) {
        return existing;
    }
    // Expired entries are pruned only when a new one is made, and the slot just taken is never
    // removed.
    std::erase_if(entries_, [&](const auto& e) { return e.second.expired() && e.first != path; });
    auto fresh = std::make_shared<Entry>(path);
    slot = fresh;
    return fresh;
}

void HwmonReadingMemo::beginPass() {
    std::lock_guard guard(mutex_);
    inPass_ = true;
    ++pass_;
}

void HwmonReadingMemo::endPass() {
    std::lock_guard guard(mutex_);
    inPass_ = false;
}

std::optional<std::int64_t> HwmonReadingMemo::readInteger(Entry& entry) {
    std::uint64_t pass = 0; // the pass this read belongs to; 0: none
    {
        std::lock_guard guard(mutex_);
        if (inPass_) {
            if (entry.pass_ == pass_) {
                return entry.value_;
            }
            pass = pass_;
        }
    }
    auto value = entry.file_.readInteger();
    std::lock_guard guard(mutex_);
    // A read that began in an earlier pass is no reading of this one.
    if (inPass_ && pass == pass_) {
        entry.pass_ = pass_;
        entry.value_ = value;
    }
    return value;
}

} // namespace ventoral

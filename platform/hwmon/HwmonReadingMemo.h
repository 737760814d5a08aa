#pragma once

#include "platform/sysfs/SysfsFiles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ventoral {

// A temperature that the controller's keys and the thermal channels both report is read once
// per pass over the temperatures; outside a pass every read goes to the file.
class HwmonReadingMemo {
public:
    class Entry {
    public:
        explicit Entry(const std::string& path) : file_(path) {}
        const std::string& path() const { return file_.path(); }

    private:
        friend class HwmonReadingMemo;
        sysfs::Attribute file_;
        std::uint64_t pass_ = 0; // the pass `value_` was read in
        std::optional<std::int64_t> value_;
    };

    // Everyone reading `path` gets the same entry, so that a pass reads it once.
    std::shared_ptr<Entry> entry(const std::string& path);
    void beginPass();
    void endPass();
    std::optional<std::int64_t> readInteger(Entry& entry);

private:
    std::mutex mutex_;
    bool inPass_ = false;
    std::uint64_t pass_ = 0;
    std::map<std::string, std::weak_ptr<Entry>> entries_;
};

} // namespace ventoral

/*
 * Measures average power from powercap energy counters. raplDomains picks top-level domains whose
 * name starts with a prefix. RaplMeter keeps each counter's last value and the time of the
 * previous read. Each watts call sums the energy gained since then across all counters, allowing
 * for one wraparound per counter, and divides that sum by the elapsed seconds.
 */
#include "platform/power/RaplMeter.h"

#include "platform/sysfs/SysfsFiles.h"

#include <ctime>

namespace ventoral {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::vector<std::string> raplDomains(const std::string& sysfsRoot, const std::string& namePrefix) {
    const std::string classDir = sysfsRoot + "/class/powercap";
    std::vector<std::string> domains;
    for (const auto& entry : sysfs::list(classDir)) {
        // "intel-rapl:0" is a top-level domain; "intel-rapl:0:1" a sub-domain of it.
        if (entry.rfind("intel-rapl:", 0) != 0 || entry.find(':', 11) != std::string::npos) {
            continue;
        }
        // An unreadable name becomes empty, which matches only an empty prefix.
        auto name = sysfs::readText(classDir + "/" + entry + "/name").value_or("");
        if (name.rfind(namePrefix, 0) == 0) {
            domains.push_back(classDir + "/" + entry);
        }
    }
    return domains;
}

RaplMeter::RaplMeter(std::vector<std::string> domains, MonotonicClock clock)
    : clock_(std::move(clock)) {
    for (auto& dir : domains) {
        auto range = sysfs::readInteger(dir + "/max_energy_range_uj");
        counters_.push_back({sysfs::Attribute(dir + "/energy_uj"),
                             range && *range > 0 ? static_cast<std::uint64_t>(*range) : 0,
                             {}});
    }
}

bool RaplMeter::isReadable() const {
    if (counters_.empty()) {
        return false;
    }
    for (const auto& counter : counters_) {
        auto value = counter.energy.readInteger();
        if (!value || *value < 0) {
            return false;
        }
    }
    return true;
}

std::optional<double> RaplMeter::watts() {
    const double now = clock_();
    std::uint64_t joulesMicro = 0;
    // With no counters, the meter can never give a reading.
    bool complete = !counters_.empty();
    for (auto& counter : counters_) {
        auto value = counter.energy.readInteger();
        if (!value || *value < 0) {
            counter.last.reset();
            complete = false;
            continue;
        }
        auto energy = static_cast<std::uint64_t>(*value);
        if (counter.last) {
            if (energy >= *counter.last) {
                joulesMicro += energy - *counter.last;
            } else if (counter.range > *counter.last) {
                // With range 1000, last 900 and now 50, the gain is 50 + 100 = 150 µJ.
                joulesMicro += energy + (counter.range - *counter.last); // wrapped
            } else {
                complete = false; // a reset we cannot measure across
            }
        } else {
            complete = false;
        }
        // The new value is stored even when this read is incomplete, so the next read can measure
        // from it.
        counter.last = energy;
    }
    std::optional<double> result;
    if (complete && lastTime_ && now > *lastTime_) {
        // 2000000 µJ gained over 0.5 s gives 4 W.
        result = static_cast<double>(joulesMicro) / 1e6 / (now - *lastTime_);
    }
    // The time always advances, so an incomplete read starts a new interval rather than stretching
    // the old one.
    lastTime_ = now;
    return result;
}

} // namespace ventoral

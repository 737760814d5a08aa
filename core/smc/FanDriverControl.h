#pragma once

#include "core/smc/FanLimits.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ventoral {

// What a controller over the machine's own fan drivers knows beyond its keys. A controller whose
// keys say it all (the emulated one) has `none()`.
class FanDriverControl {
public:
    virtual ~FanDriverControl() = default;

    // The fans this program switched to manual control and has not handed back, as far as the
    // drivers' side remembers across processes; none where nothing is remembered.
    virtual std::optional<std::set<std::int64_t>> fansTakenOver() = 0;
    // What is worth telling the user about the writes so far (a fan left at full speed because
    // its driver refused automatic control), each told once.
    virtual std::vector<std::string> takeNotices() = 0;
    // The fans the machine has that cannot be listed, each with why.
    virtual std::vector<std::string> unlistedFans() = 0;
    // Each listed fan's own name and limits.
    virtual std::vector<FanLimitsInfo> fanLimits() = 0;
    // The duty each fan's driver holds now (0...1), for the fans whose limits are only assumed:
    // a fraction of their range computed from assumed limits would be no measurement. Read
    // afresh on each call; empty where no driver says.
    virtual std::map<std::int64_t, double> assumedFanDuties() { return {}; }
    // Whether the fans' limits changed since the last call (a calibration was stored).
    virtual bool fanLimitsChanged() = 0;
    // Measures a fan's limits and keeps them; blocks until done, failed or cancelled.
    virtual FanCalibrationOutcome calibrateFan(std::int64_t index,
                                               const FanCalibrationControl& control) = 0;
    // What a key reads (a file), so that a channel reading the same is known as one reading.
    virtual std::optional<std::string> keySource(const std::string& key) = 0;

    // Nothing remembered, nothing to tell, nothing to measure.
    static FanDriverControl& none();
};

} // namespace ventoral

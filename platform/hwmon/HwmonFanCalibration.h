#pragma once

#include "core/smc/FanLimits.h"
#include "platform/hwmon/FanCalibrationStore.h"
#include "platform/hwmon/FanCalibrator.h"
#include "platform/hwmon/HwmonFanStateWriter.h"

#include <functional>
#include <mutex>
#include <string>

namespace ventoral {

// Measures one duty-steered fan's real limits and keeps them. The fan is taken over for the
// measurement and goes back as it was, or as a hand-back meanwhile left it; its state is
// touched only under `lock`, which the controller's writes take too.
class HwmonFanCalibration {
public:
    struct Result {
        FanCalibrationOutcome outcome;
        bool stored = false; // the fan's limits changed
    };

    HwmonFanCalibration(HwmonFanStateWriter& fanState, std::mutex& lock, FanCalibrationStore& store,
                        std::function<double()> clock, std::function<void(double)> sleep);

    // Blocks until done, failed or cancelled. `name` is how messages call the fan; `cpuInput`
    // the temperature file that stops it when the CPU runs hot.
    Result measureAndStore(const HwmonFanChannel& fan, const std::string& name,
                           const std::string& cpuInput, const FanCalibrationTiming& timing,
                           const FanCalibrationControl& control);

private:
    HwmonFanStateWriter& fanState_;
    std::mutex& lock_;
    FanCalibrationStore& store_;
    std::function<double()> clock_;
    std::function<void(double)> sleep_;
};

} // namespace ventoral

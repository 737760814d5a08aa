// Measuring a duty-steered fan's real limits and keeping them.
#include "platform/hwmon/HwmonFanCalibration.h"

#include "core/smc/SMCProtocol.h"
#include "platform/sysfs/SysfsFiles.h"

#include <cmath>

namespace ventoral {

HwmonFanCalibration::HwmonFanCalibration(HwmonFanStateWriter& fanState, std::mutex& lock,
                                         FanCalibrationStore& store, std::function<double()> clock,
                                         std::function<void(double)> sleep)
    : fanState_(fanState), lock_(lock), store_(store), clock_(std::move(clock)),
      sleep_(std::move(sleep)) {}

HwmonFanCalibration::Result HwmonFanCalibration::measureAndStore(
    const HwmonFanChannel& fan, const std::string& name, const std::string& cpuInput,
    const FanCalibrationTiming& timing, const FanCalibrationControl& control) {
    // Read before anything is written: this is where the fan returns unless a hand-back happens
    // during measuring, and an unreadable mode or duty means nothing is touched.
    auto before = fanState_.currentState(fan);
    if (!before) {
        return {{false, name + ": its present setting cannot be read, so it is left alone"}, false};
    }
    std::optional<FanControlMemory::Original> handBackState;
    // True when a takeover, such as the controller's, had already remembered the fan; that record
    // then belongs to it and must outlive the calibration.
    bool heldBefore = false;
    {
        // Shared with the controller's writes so the takeover and the switch to manual cannot
        // interleave with them; it is not held while measuring.
        std::lock_guard guard(lock_);
        handBackState = fanState_.remembered(fan);
        heldBefore = handBackState.has_value();
        // A crash mid-way leaves the hand-back something to restore, or the fan is not touched.
        if (!fanState_.takeOver(fan)) {
            return {{false, name + ": what it is set to cannot be kept, so it is left alone"},
                    false};
        }
        if (fan.pwmEnable) {
            if (int error = fanState_.writeAttribute(*fan.pwmEnable, "1"); error != 0) {
                // Forgotten only once it is back, so that a hand-back still finds it.
                const bool back =
                    fanState_.restore(fan, *before).kernelReturn == SMCReturn::success;
                if (!heldBefore && back) {
                    fanState_.forget(fan);
                }
                return {{false, name + ": it cannot be taken to manual control"}, false};
            }
        }
    }

    // The callbacks read speed and temperature and write duty directly, without the lock; their
    // references stay valid because measureFanLimits returns before this method does.
    FanProbe probe{
        [&fan]() -> std::optional<double> {
            auto rpm = sysfs::readInteger(fan.input);
            return rpm ? std::optional<double>(static_cast<double>(*rpm)) : std::nullopt;
        },
        [this, &fan](int duty) {
            return fanState_.writeAttribute(*fan.pwm, std::to_string(duty)) == 0;
        },
        [&cpuInput]() -> std::optional<double> {
            // An empty cpuInput gives no temperature; otherwise millidegrees, so 65000 becomes
            // 65.0.
            auto milli = cpuInput.empty() ? std::nullopt : sysfs::readInteger(cpuInput);
            return milli ? std::optional<double>(static_cast<double>(*milli) / 1000) : std::nullopt;
        },
        clock_,
        sleep_,
        control.cancelled,
        control.progress,
    };
    // A default run has no measurement, so a caught exception ends in the failure message below.
    FanMeasurementRun run;
    try {
        run = measureFanLimits(probe, timing);
    } catch (...) {
        run.failure = "it failed unexpectedly"; // the fan goes back all the same
    }

    HwmonFanStateWriter::Outcome restored;
    {
        std::lock_guard guard(lock_);
        // A hand-back while it was measured (a reset, sleep, the backstop) gave the fan back for
        // good: it goes to that state, not to the manual one it was held in before.
        const bool handedBackMeanwhile = heldBefore && !fanState_.remembered(fan);
        restored = fanState_.restore(fan, handedBackMeanwhile ? *handBackState : *before);
        // Only a record this call created is forgotten, and only once the fan is really back; an
        // earlier takeover's record stays for its own hand-back.
        if (!heldBefore && restored.kernelReturn == SMCReturn::success) {
            fanState_.forget(fan);
        }
    }
    // Appended to every message, so a failed restore is reported whatever else happened.
    const std::string putBack =
        restored.kernelReturn == SMCReturn::success ? "" : " It could not be put back as it was.";
    if (!run.measurement) {
        return {{false, name + ": calibration stopped: " + run.failure + "." + putBack}, false};
    }
    const FanMeasurement& m = *run.measurement;
    // Keyed by the fan's device path, chip and number, with the measured duties, speeds and
    // points.
    FanCalibration calibration{fan.devicePath, fan.chip,     fan.number,   m.stopDuty,
                               m.startDuty,    m.minimumRPM, m.maximumRPM, m.points};
    std::string error;
    if (!store_.save(calibration, &error)) {
        return {{false, name + ": measured, but not stored: " + error + "." + putBack}, false};
    }
    // Example: limits 412.6 and 1987.2 with start duty 60 read "fan1: 413 to 1987 RPM, from duty
    // 60".
    std::string summary = name + ": " + std::to_string(std::lround(m.minimumRPM)) + " to " +
                          std::to_string(std::lround(m.maximumRPM)) + " RPM, from duty " +
                          std::to_string(m.startDuty);
    summary +=
        m.stopDuty ? "; it stops at duty " + std::to_string(*m.stopDuty) : "; it never stops";
    // Success needs the fan put back, but stored is true whenever the limits were saved, even
    // after a failed restore.
    return {{restored.kernelReturn == SMCReturn::success, summary + "." + putBack}, true};
}

} // namespace ventoral

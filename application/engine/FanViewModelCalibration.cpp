// Measuring a fan's limits: started here, carried by the privileged writer, followed in
// `calibration`.
#include "application/engine/FanViewModel.h"

#include <algorithm>

namespace ventoral {

// One calibration runs at a time, and never in simulation. A known fan marked not calibratable
// gets a finished status with the noCalibrationNeeded text, and the writer is not called. An index
// missing from fanLimits_ is still sent to the writer.
void FanViewModel::calibrateFan(std::int64_t index) {
    if (isSimulatedMode_.value || calibration_.value.running) {
        return;
    }
    const auto& known = fanLimits_.value;
    auto fan = std::find_if(known.begin(), known.end(),
                            [index](const FanLimitsInfo& f) { return f.index == index; });
    if (fan != known.end() && !fan->calibratable) {
        publish(calibration_, FanCalibrationStatus{index, false, 0, noCalibrationNeeded(*fan)});
        return;
    }
    publish(calibration_, FanCalibrationStatus{index, true, 0, {}});
    collaborators_.writer.calibrateFan(
        index, onMainThread([index](FanViewModel& self, double fraction, std::string message) {
            // Progress arriving after completion, or for another fan, is dropped so it cannot mark
            // a finished run as running again.
            if (self.calibration_.value.running && self.calibration_.value.index == index) {
                self.publish(self.calibration_,
                             FanCalibrationStatus{index, true, fraction, std::move(message)});
            }
        }),
        onMainThread([index](FanViewModel& self, FanCalibrationOutcome outcome) {
            // Fraction ends at 1.0 on success and 0.0 on failure. Limits are re-read from the SMC
            // because calibration changes them.
            self.publish(self.calibration_,
                         FanCalibrationStatus{index, false, outcome.succeeded ? 1.0 : 0.0,
                                              outcome.message, outcome.succeeded});
            self.publishFanLimits(self.collaborators_.smc.fanLimits());
            if (!outcome.succeeded) {
                self.publish(self.lastErrorMessage_, std::optional(outcome.message));
            }
            self.evaluatePresetRules(false); // the fan is the preset's again
        }));
}

} // namespace ventoral

// The machine's own fan policy, which the helper's daemon runs for everyone: what it is, making
// the user's choice the system default, and leaving this session's fans to it.
#include "application/engine/FanViewModel.h"

namespace ventoral {

void FanViewModel::refreshSystemPolicy(bool immediately) {
    if (isSimulatedMode_.value) {
        publish(systemPolicy_, std::nullopt);
        return;
    }
    const TimePoint at = now();
    if (!immediately && systemPolicyReadAt_ &&
        std::chrono::duration<double>(at - *systemPolicyReadAt_).count() < systemPolicyEvery) {
        return;
    }
    systemPolicyReadAt_ = at;
    collaborators_.writer.readSystemPolicy(
        onMainThread([](FanViewModel& self, std::optional<PolicyStatus> status) {
            if (self.isSimulatedMode_.value) {
                return;
            }
            const bool none = !status || !status->inEffect;
            self.publish(self.systemPolicy_, std::move(status));
            self.publishHealthAlerts();
            // With no system default to leave them to, the fans are this session's again.
            if (none && self.fansLeftToSystemDefault_.value) {
                self.publish(self.fansLeftToSystemDefault_, false);
                self.evaluatePresetRules(false);
            }
        }));
}

void FanViewModel::makeSystemDefault() {
    SystemPolicy policy;
    policy.activePreset = activeSelection_.value;
    policy.customPresets = collaborators_.presetManager.customPresets();
    policy.manualSpeeds = manualToSave();
    policy.fanPresets = fanAssignments_.value;
    policy.temperatureAlerts = temperatureThresholds_.value;
    collaborators_.writer.setSystemPolicy(
        policy, onMainThread([](FanViewModel& self, WriteResult result) {
            if (result) {
                self.publish(self.lastErrorMessage_, std::string(result->what()));
            }
            self.refreshSystemPolicy(true);
        }));
}

void FanViewModel::leaveFansToSystemDefault() {
    publish(fansLeftToSystemDefault_, true);
    controller_.pipeline().clear();
    // The daemon keeps under its policy every fan the policy runs; the rest go back as they were.
    collaborators_.writer.restoreAllFansToAuto(
        onMainThread([](FanViewModel& self, WriteResult result) {
            if (result) {
                self.handleWriteError(*result);
            }
            self.refreshSystemPolicy(true);
        }));
}

} // namespace ventoral

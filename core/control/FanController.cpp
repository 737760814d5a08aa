#include "core/control/FanController.h"

#include <algorithm>
#include <cmath>

namespace ventoral {
ControlPass FanController::decide(const std::vector<FanInfo>& fans,
                                  const TelemetrySnapshot& snapshot, const ManualRPMMap& manual,
                                  const ActivePresetSelection& selection) const {
    ControlPass pass{{}, manual};
    for (const FanInfo& f : fans) {
        std::optional<float> fixed;
        if (auto found = manual.find(f.id); found != manual.end()) {
            fixed = found->second;
        }
        const TargetEvaluation target = presets_.evaluateTargetRPM(f, snapshot, fixed);
        const float desired = clampToFan(target.targetRPM, f);
        if (selection.kind() != ActivePresetSelection::Kind::manualFixed) {
            pass.manualRPM[f.id] =
                clampToFan(target.mode == FanMode::automatic ? f.currentRPM : desired, f);
        }
        pass.commands.push_back({f, desired, target.mode});
    }
    return pass;
}

ManualRPMMap FanController::followReadings(const TelemetrySnapshot& snapshot,
                                           const ManualRPMMap& manual,
                                           const ActivePresetSelection& selection) const {
    ManualRPMMap next = manual;
    for (const FanInfo& f : snapshot.fans) {
        if (selection.kind() == ActivePresetSelection::Kind::manualFixed) {
            auto found = next.find(f.id);
            next[f.id] = found != next.end() && std::isfinite(found->second)
                             ? clampToFan(found->second, f)
                             : clampToFan(f.currentRPM, f);
        } else {
            auto target = presets_.evaluateTargetRPM(f, snapshot, std::nullopt, selection);
            next[f.id] =
                clampToFan(target.mode == FanMode::manual ? target.targetRPM : f.currentRPM, f);
        }
    }
    return next;
}

WriteStep FanController::submit(const FanCommand& command, const WriteGate& gate,
                                bool userInitiated, TimePoint now, TimePoint readAt) {
    WriteStep step;
    if (gate.calibratingFan == command.fan.id) {
        return step; // the measurement has the fan until it ends
    }
    if (!gate.isAuthorized && gate.elevationUnavailable) {
        step.needsAuthorization = userInitiated && command.mode == FanMode::manual;
        return step;
    }
    const bool wasContested = pipeline_.contestedFans().count(command.fan.id) > 0;
    step.dispatch = pipeline_.submit(command.fan, command.rpm, command.mode, now, readAt);
    step.becameContested =
        !step.dispatch && !wasContested && pipeline_.contestedFans().count(command.fan.id) > 0;
    return step;
}

ManualRPMMap FanController::alignLinked(const std::vector<FanInfo>& fans, const FanInfo& leader,
                                        float value, ManualRPMMap manual) {
    const float range = leader.maxRPM - leader.minRPM;
    const float fraction = range > 0 ? (value - leader.minRPM) / range : 0;
    for (const FanInfo& g : fans) {
        if (g.id == leader.id) {
            continue;
        }
        manual[g.id] = clampToFan(g.minRPM + fraction * std::max(g.maxRPM - g.minRPM, 0.0f), g);
    }
    return manual;
}

double FanController::sliderRPM(const FanInfo& f, const ManualRPMMap& manual, bool automatic) {
    const float base = automatic ? f.currentRPM : f.targetRPM;
    auto found = manual.find(f.id);
    const float value = found != manual.end() ? found->second : std::max(f.minRPM, base);
    if (!std::isfinite(value)) {
        return f.minRPM;
    }
    const float upper = std::max(f.maxRPM, f.minRPM + 1);
    return std::max(f.minRPM, std::min(upper, value));
}

} // namespace ventoral

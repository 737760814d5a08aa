/*
 * Decides each fan's command on every control pass and keeps the slider speeds in step with it. A
 * fan follows its own stored assignment when the preset manager lists one under its key, else the
 * active selection. `decide` sends custom-curve followers through `followCurve`, which keeps
 * per-fan memory in `curves_` so hysteresis and ramp carry across passes, and sends every other
 * fan to the preset manager's `evaluateTargetRPM`. `followReadings` reads the same curve memory to
 * place the sliders after a poll, and `submit` passes one command through the write gate into the
 * pipeline.
 */
#include "core/control/FanController.h"

#include <algorithm>
#include <cmath>

namespace ventoral {

// Joins the channel names with ", " and puts " or " before the last one, using the id where a name
// is empty. Three channels A, B, C give "A, B or C" and "until one returns"; a single channel
// gives "until it returns".
std::string ControlText::curveSensorsGone(const LostCurveSensors& lost) {
    std::string names;
    for (std::size_t i = 0; i < lost.channels.size(); ++i) {
        const CurveChannel& channel = lost.channels[i];
        if (i > 0) {
            names += i + 1 == lost.channels.size() ? " or " : ", ";
        }
        names += channel.name.empty() ? channel.id : channel.name;
    }
    return "No reading from " + names + ": the fans following \"" + lost.presetName +
           "\" run at full speed until " + (lost.channels.size() > 1 ? "one" : "it") + " returns.";
}
// Reads the assignments from the preset manager on each call; the loops below fetch them once and
// use the private overload.
FanFollows FanController::follows(std::int64_t fan, const ActivePresetSelection& selection) const {
    return follows(fan, selection, presets_.fanAssignments());
}

FanFollows FanController::follows(std::int64_t fan, const ActivePresetSelection& selection,
                                  const FanAssignments& own) const {
    // The fan's own assignment replaces the active selection and is returned whole, so callers can
    // reach its `manualRPM`.
    if (auto found = own.find(fanKey(keys_, fan)); found != own.end()) {
        return {found->second.selection, found->second};
    }
    return {selection, std::nullopt};
}

std::set<std::int64_t> FanController::fansWithOwnPreset(const std::vector<FanInfo>& fans) const {
    const FanAssignments own = presets_.fanAssignments();
    std::set<std::int64_t> ids;
    for (const FanInfo& f : fans) {
        if (own.count(fanKey(keys_, f.id))) {
            ids.insert(f.id);
        }
    }
    return ids;
}

// One entry per fan, in the same order as `fans`.
std::vector<ActivePresetSelection>
FanController::effectiveSelections(const std::vector<FanInfo>& fans,
                                   const ActivePresetSelection& selection) const {
    const FanAssignments own = presets_.fanAssignments();
    std::vector<ActivePresetSelection> selections;
    for (const FanInfo& f : fans) {
        selections.push_back(follows(f.id, selection, own).selection);
    }
    return selections;
}

TargetEvaluation FanController::followCurve(const FanInfo& f, const CustomCurvePreset& preset,
                                            const TelemetrySnapshot& snapshot, ControlPass& pass) {
    const SourceReading input = curveInput(preset, snapshot);
    // A curve followed by several fans is reported once per pass; `allGone` is set when no
    // temperature could be formed from its channels.
    if (!input.missing.empty()) {
        auto told = std::find_if(pass.lostSensors.begin(), pass.lostSensors.end(),
                                 [&](const auto& lost) { return lost.preset == preset.id; });
        if (told == pass.lostSensors.end()) {
            pass.lostSensors.push_back(
                {preset.id, preset.name, input.missing, !input.temperature.has_value()});
        }
    }
    // Where the fan is now: the curve's own last word, else its speed within its range. A
    // curve edited since counts from where it held the fan.
    auto memory = curves_.find(f.id);
    // Whole-preset equality, so an edited curve with the same id is not `sameCurve`: it restarts
    // from its last percent, losing its hysteresis and ramp progress. A fan new to the curve
    // starts from its speed as a percentage of its range; with no finite speed, `respond` gets no
    // previous state.
    const bool sameCurve = memory != curves_.end() && memory->second.preset == preset;
    std::optional<CurveResponseState> previous;
    if (sameCurve) {
        previous = memory->second.state;
    } else if (memory != curves_.end() && memory->second.preset.id == preset.id) {
        previous = startingAt(memory->second.state.percent, snapshot.timestamp);
    } else if (std::isfinite(f.currentRPM)) {
        previous =
            startingAt(rangeFraction(f.currentRPM, f.minRPM, f.maxRPM) * 100.0, snapshot.timestamp);
    }
    // Full speed until a channel reads again; from there the ramp brings it down.
    const CurveResponseState state =
        input.temperature ? respond(previous, {preset.hysteresis, preset.rampUp, preset.rampDown},
                                    *input.temperature, preset.targetPercentage(*input.temperature),
                                    snapshot.timestamp)
                          : startingAt(100, snapshot.timestamp);
    // The curve is copied only when it is new to the fan: this runs for every fan on every pass.
    if (sameCurve) {
        // Only the state is written back, so the stored preset stays the copy made when the curve
        // first reached this fan.
        memory->second.state = state;
    } else {
        curves_.insert_or_assign(f.id, CurveMemory{preset, state});
    }
    // `percent` is 0–100 and `speedAt` takes a fraction of the range; with no temperature the fan
    // gets its `maxRPM` directly. Both cases are manual mode.
    return input.temperature ? TargetEvaluation{speedAt(f, state.percent / 100), FanMode::manual}
                             : TargetEvaluation{f.maxRPM, FanMode::manual};
}

ControlPass FanController::decide(const std::vector<FanInfo>& fans,
                                  const TelemetrySnapshot& snapshot, const ManualRPMMap& manual,
                                  const ActivePresetSelection& selection) {
    // Starts from the sliders' values, so a fan this pass does not set keeps its entry.
    ControlPass pass{{}, manual, {}};
    const std::vector<CustomCurvePreset> curves = presets_.customPresets();
    const FanAssignments own = presets_.fanAssignments();
    for (const FanInfo& f : fans) {
        const FanFollows what = follows(f.id, selection, own);
        std::optional<float> fixed;
        // A fan's own fixed speed takes precedence over its slider value; the fixed value only
        // reaches `evaluateTargetRPM`, not the curve path.
        if (what.own) {
            fixed = what.own->manualRPM;
        } else if (auto found = manual.find(f.id); found != manual.end()) {
            fixed = found->second;
        }
        auto curve =
            what.selection.kind() == ActivePresetSelection::Kind::custom
                ? std::find_if(curves.begin(), curves.end(),
                               [&](const auto& p) { return p.id == what.selection.customId(); })
                : curves.end();
        // A fan off any curve loses its memory, so a later return to a curve starts from the fan's
        // current speed rather than from an old state.
        if (curve == curves.end()) {
            curves_.erase(f.id);
        }
        const TargetEvaluation target =
            curve != curves.end() ? followCurve(f, *curve, snapshot, pass)
                                  : presets_.evaluateTargetRPM(f, snapshot, fixed, what.selection);
        const float desired = clampToFan(target.targetRPM, f);
        // Under a global fixed manual selection, fans without a preset of their own keep the
        // slider value the user set. Otherwise the slider follows the fan: its current speed when
        // the mode is automatic, else the clamped target.
        if (what.own || selection.kind() != ActivePresetSelection::Kind::manualFixed) {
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
    // Fans missing from the snapshot keep their entries unchanged.
    ManualRPMMap next = manual;
    const FanAssignments own = presets_.fanAssignments();
    for (const FanInfo& f : snapshot.fans) {
        const FanFollows what = follows(f.id, selection, own);
        // A fixed speed: the fan's own assignment wins; otherwise a finite slider value is kept
        // within range; otherwise the fan's current speed is used.
        if (what.selection.kind() == ActivePresetSelection::Kind::manualFixed) {
            auto found = next.find(f.id);
            if (what.own) {
                next[f.id] = clampToFan(what.own->manualRPM, f);
            } else {
                next[f.id] = found != next.end() && std::isfinite(found->second)
                                 ? clampToFan(found->second, f)
                                 : clampToFan(f.currentRPM, f);
            }
            continue;
        }
        // A curve's slider shows where its hysteresis and ramp hold the fan.
        auto memory = curves_.find(f.id);
        // Only the preset id has to match here, so a curve edited since the last pass still shows
        // the position it last held.
        if (what.selection.kind() == ActivePresetSelection::Kind::custom &&
            memory != curves_.end() && memory->second.preset.id == what.selection.customId()) {
            next[f.id] = clampToFan(speedAt(f, memory->second.state.percent / 100), f);
            continue;
        }
        // With no fixed value, an automatic target leaves the slider at the fan's current speed.
        auto target = presets_.evaluateTargetRPM(f, snapshot, std::nullopt, what.selection);
        next[f.id] =
            clampToFan(target.mode == FanMode::manual ? target.targetRPM : f.currentRPM, f);
    }
    return next;
}

WriteStep FanController::submit(const FanCommand& command, const WriteGate& gate,
                                bool userInitiated, TimePoint now, TimePoint readAt) {
    WriteStep step;
    // The gate is checked in this order, and the first condition that matches ends the call
    // without writing.
    if (gate.calibratingFan == command.fan.id) {
        return step; // the measurement has the fan until it ends
    }
    if (command.mode == FanMode::automatic && gate.systemPolicyFans.contains(command.fan.id)) {
        return step;
    }
    if (!gate.isAuthorized && gate.elevationUnavailable) {
        // Only a manual command the user asked for raises the prompt; timer-driven commands and
        // automatic ones stay silent.
        step.needsAuthorization = userInitiated && command.mode == FanMode::manual;
        return step;
    }
    // Read before submitting, so `becameContested` reports only a fan that this submit turned
    // contested and for which nothing was dispatched.
    const bool wasContested = pipeline_.contestedFans().count(command.fan.id) > 0;
    step.dispatch = pipeline_.submit(command.fan, command.rpm, command.mode, now, readAt);
    step.becameContested =
        !step.dispatch && !wasContested && pipeline_.contestedFans().count(command.fan.id) > 0;
    return step;
}

ManualRPMMap FanController::alignLinked(const std::vector<FanInfo>& fans, const FanInfo& leader,
                                        float value, ManualRPMMap manual,
                                        const std::set<std::int64_t>& keep) {
    const float range = leader.maxRPM - leader.minRPM;
    // A leader with a zero or inverted range gives fraction 0, which puts every other fan at its
    // minimum. Example: leader 1000–5000 at 3000 gives 0.5, so a fan with range 800–2800 gets 800
    // + 0.5 × 2000 = 1800.
    const float fraction = range > 0 ? (value - leader.minRPM) / range : 0;
    for (const FanInfo& g : fans) {
        if (g.id == leader.id || keep.count(g.id)) {
            continue;
        }
        // The fraction is not clamped; `clampToFan` keeps the result within the fan's range.
        manual[g.id] = clampToFan(g.minRPM + fraction * std::max(g.maxRPM - g.minRPM, 0.0f), g);
    }
    return manual;
}

double FanController::sliderRPM(const FanInfo& f, const ManualRPMMap& manual, bool automatic) {
    const float base = automatic ? f.currentRPM : f.targetRPM;
    auto found = manual.find(f.id);
    // Without a manual entry, the base speed is raised to at least `minRPM`.
    const float value = found != manual.end() ? found->second : std::max(f.minRPM, base);
    if (!std::isfinite(value)) {
        return f.minRPM;
    }
    // Keeps the upper bound at least 1 RPM above the minimum. A fan reporting 1000–1000 with value
    // 1200 returns 1001.
    const float upper = std::max(f.maxRPM, f.minRPM + 1);
    return std::max(f.minRPM, std::min(upper, value));
}

} // namespace ventoral

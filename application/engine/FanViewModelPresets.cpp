// Preset rules, the thermal watchdog, manual control and the stored presets and settings.
#include "application/engine/FanViewModel.h"

#include <algorithm>
#include <cmath>

namespace ventoral {
// The cached snapshot is refreshed when there is none, when it came from the other mode, or when a
// curve needs channels it lacks. Otherwise decisions reuse the last poll. On hardware, fans left
// to the system default still go through the health watch, as not held, but receive no writes. The
// pass's manual speeds replace manualRPM_ on every evaluation.
void FanViewModel::evaluatePresetRules(bool userInitiated) {
    // A curve just chosen may follow a channel the last poll had no need to read.
    const bool lacksChannels =
        !isSimulatedMode_.value && !latestSnapshotHasEveryChannel_ && watchesChannels();
    if (!latestSnapshot_ || latestSnapshotIsSimulated_ != isSimulatedMode_.value || lacksChannels) {
        TelemetrySnapshot fresh;
        if (isSimulatedMode_.value) {
            fresh = collaborators_.sim.readSnapshot();
        } else {
            fresh.fans = collaborators_.smc.readFans();
            // A read with false is counted as complete, since the flag is set true below.
            // selectPreset's read with true leaves it false.
            fresh.sensors = collaborators_.smc.readThermalSensors(false);
        }
        fresh.timestamp = now();
        latestSnapshot_ = fresh;
        latestSnapshotIsSimulated_ = isSimulatedMode_.value;
        latestSnapshotHasEveryChannel_ = true;
    }
    // Simulation gets empty fan keys. Hardware uses the identities gathered in publishFanLimits.
    controller_.setFanKeys(isSimulatedMode_.value ? FanKeys{} : hardwareFanKeys_);
    ControlPass pass =
        controller_.decide(fans_.value, *latestSnapshot_, manualRPM_.value, activeSelection_.value);
    if (!isSimulatedMode_.value) {
        watchFanHealth(pass);
    } else {
        stallWatch_ = FanStallWatch{}; // the simulated fans are not judged
    }
    for (const FanCommand& command : pass.commands) {
        if (fansLeftToSystemDefault_.value && !isSimulatedMode_.value) {
            continue; // the system default has them until a preset is chosen
        }
        if (isSimulatedMode_.value) {
            collaborators_.sim.setFanMode(command.fan.id, command.mode);
            if (command.mode == FanMode::manual) {
                collaborators_.sim.setTargetRPM(command.fan.id, command.rpm);
            }
            continue;
        }
        writeFan(command, userInitiated);
    }
    publish(manualRPM_, std::move(pass.manualRPM));
    noteLostSensors(pass.lostSensors);
    curveAlerts_ = lostSensorAlerts(pass.lostSensors);
    publishHealthAlerts();
}

// Messages for curves with every sensor gone are joined with single spaces. The error is
// republished only when the text changes, not on every pass. Once none remain, the error is
// cleared only if it still shows this text.
void FanViewModel::noteLostSensors(const std::vector<LostCurveSensors>& lost) {
    std::string message;
    for (const LostCurveSensors& curve : lost) {
        if (curve.allGone) {
            message += (message.empty() ? "" : " ") + ControlText::curveSensorsGone(curve);
        }
    }
    if (!message.empty()) {
        if (message != lostSensorsMessage_) {
            lostSensorsMessage_ = message;
            publish(lastErrorMessage_, std::move(message));
        }
        return;
    }
    // Back on their curves: the message goes, unless another has replaced it.
    if (lostSensorsMessage_ && lastErrorMessage_.value == lostSensorsMessage_) {
        publish(lastErrorMessage_, std::nullopt);
    }
    lostSensorsMessage_.reset();
}

// For example, fan 2 with its own preset shows 1800 on its slider while 1200 was saved for it:
// 1200 is saved. With no saved entry, the fan is left out entirely.
ManualRPMMap FanViewModel::manualToSave() const {
    // The sliders of fans with their own preset show that preset; what is saved for them is
    // what they had under the fixed speeds.
    ManualRPMMap manual = manualRPM_.value;
    const ManualRPMMap saved = collaborators_.presetManager.savedManualRPM();
    for (std::int64_t fan : controller_.fansWithOwnPreset(fans_.value)) {
        if (auto speed = saved.find(fan); speed != saved.end()) {
            manual[fan] = speed->second;
        } else {
            manual.erase(fan);
        }
    }
    return manual;
}

// Fans with an empty identity get no key. The controller only receives the keys outside
// simulation, matching evaluatePresetRules.
void FanViewModel::publishFanLimits(std::vector<FanLimitsInfo> limits) {
    FanKeys keys;
    for (const FanLimitsInfo& fan : limits) {
        if (!fan.identity.empty()) {
            keys[fan.index] = fan.identity;
        }
    }
    hardwareFanKeys_ = std::move(keys);
    controller_.setFanKeys(isSimulatedMode_.value ? FanKeys{} : hardwareFanKeys_);
    publish(fanLimits_, std::move(limits));
}

// Looks up the assignment under the key that fanKey builds from the controller's current keys and
// the index.
std::optional<FanAssignment> FanViewModel::fanAssignment(std::int64_t index) const {
    auto found = fanAssignments_.value.find(fanKey(controller_.fanKeys(), index));
    if (found == fanAssignments_.value.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A fixed-speed assignment with a non-finite speed returns without storing anything, though
// fansLeftToSystemDefault_ is already cleared. A fan known in fans_ has its speed clamped to its
// range. Clearing an assignment restores the speed saved under the shared fixed speeds, if there
// is one, before the re-evaluation writes it.
void FanViewModel::setFanPreset(std::int64_t fanIndex,
                                const std::optional<FanAssignment>& assignment) {
    publish(fansLeftToSystemDefault_, false);
    std::optional<FanAssignment> kept = assignment;
    if (kept && kept->selection.kind() == ActivePresetSelection::Kind::manualFixed) {
        auto fan = std::find_if(fans_.value.begin(), fans_.value.end(),
                                [&](const FanInfo& f) { return f.id == fanIndex; });
        if (!std::isfinite(kept->manualRPM)) {
            return;
        }
        if (fan != fans_.value.end()) {
            kept->manualRPM = clampToFan(kept->manualRPM, *fan);
        }
    }
    releaseContestedFans();
    auto& store = collaborators_.presetManager;
    if (!kept) {
        // Back under the fixed speeds: at the speed it had there, not the one it had of its own.
        const ManualRPMMap saved = store.savedManualRPM();
        if (auto speed = saved.find(fanIndex); speed != saved.end()) {
            ManualRPMMap manual = manualRPM_.value;
            manual[fanIndex] = speed->second;
            publish(manualRPM_, std::move(manual));
        }
    }
    store.setFanAssignment(fanKey(controller_.fanKeys(), fanIndex), kept);
    publish(fanAssignments_, store.fanAssignments());
    evaluatePresetRules(true);
    rescheduleTimerIfNeeded();
}

// Lists, in fans_ order, the selection of each fan that has its own assignment. Duplicates are
// kept.
std::vector<ActivePresetSelection> FanViewModel::ownSelections() const {
    std::vector<ActivePresetSelection> own;
    for (const FanInfo& fan : fans_.value) {
        if (auto assignment = fanAssignment(fan.id)) {
            own.push_back(assignment->selection);
        }
    }
    return own;
}

// True if the shared selection, or any fan's own selection, is a custom curve that exists and
// follows channels. A deleted curve's id counts as false.
bool FanViewModel::curvesFollowChannels() const {
    auto followsChannels = [&](const ActivePresetSelection& selection) {
        if (selection.kind() != ActivePresetSelection::Kind::custom) {
            return false;
        }
        auto curve = std::find_if(customPresets_.value.begin(), customPresets_.value.end(),
                                  [&](const auto& p) { return p.id == selection.customId(); });
        return curve != customPresets_.value.end() && curve->source.followsChannels();
    };
    const auto own = ownSelections();
    return followsChannels(activeSelection_.value) ||
           std::any_of(own.begin(), own.end(), followsChannels);
}

// The user has seen the banner. The message belongs to a trip, so it goes with it; a later
// intervention writes a new one.
void FanViewModel::acknowledgeSafetyTrip() {
    publish(isSafetyTripped_, false);
    publish(safetyMessage_, std::nullopt);
}

// Per-fan selections are computed only when assignments exist. When the watchdog switches to
// automatic, only assignments that were already automatic survive. This way no fan keeps a preset
// of its own that would override Auto.
void FanViewModel::checkSafetyWatchdog() {
    std::vector<ActivePresetSelection> fanSelections;
    if (!fanAssignments_.value.empty()) {
        fanSelections = controller_.effectiveSelections(fans_.value, activeSelection_.value);
    }
    const WatchdogStep step = ThermalWatchdog::check(
        {isSafetyTripped_.value, safetyMessage_.value},
        {cpuTemperature_.value, activeSelection_.value, isAuthorized_.value, fans_.value},
        fanSelections);
    publish(isSafetyTripped_, step.state.tripped);
    publish(safetyMessage_, step.state.message);
    if (step.switchToAutomatic) {
        // Every fan back to Auto, those with a preset of their own too, as the selection is.
        auto& store = collaborators_.presetManager;
        FanAssignments kept = store.fanAssignments();
        std::erase_if(kept, [](const auto& own) { return !own.second.selection.isAutomatic(); });
        store.saveFanAssignments(kept);
        publish(fanAssignments_, store.fanAssignments());
        selectPreset(ActivePresetSelection::builtin(BuiltinPresetType::automatic));
    }
}

// Manual control and presets.

void FanViewModel::selectPreset(const ActivePresetSelection& selection) {
    // Refreshing the policy and clearing fansLeftToSystemDefault_ first means the evaluation below
    // writes the fans. When a non-automatic choice meets a snapshot with no sensors, a read with
    // true is made and marked as lacking channels. If the chosen curve follows channels,
    // evaluatePresetRules then reads again.
    releaseContestedFans();
    publish(fansLeftToSystemDefault_, false); // a choice takes the fans back
    refreshSystemPolicy(true);
    publish(activeSelection_, selection);
    collaborators_.presetManager.setActiveSelection(selection);
    if (!selection.isAutomatic() && !isSimulatedMode_.value && latestSnapshot_ &&
        latestSnapshot_->sensors.empty()) {
        TelemetrySnapshot fresh;
        fresh.fans = collaborators_.smc.readFans();
        fresh.sensors = collaborators_.smc.readThermalSensors(true);
        fresh.timestamp = now();
        latestSnapshot_ = fresh;
        latestSnapshotHasEveryChannel_ = false;
        publish(cpuTemperature_, fresh.cpuTemperature());
        publish(gpuTemperature_, fresh.gpuTemperature());
        publish(aneTemperature_, fresh.aneTemperature());
    }
    evaluatePresetRules(true);
    rescheduleTimerIfNeeded();
}

// Linked fans are aligned to the leader's value. Fans with a preset of their own are passed in so
// alignment can leave them out.
void FanViewModel::alignLinkedFans(const FanInfo& leader, float value) {
    publish(manualRPM_, FanController::alignLinked(fans_.value, leader, value, manualRPM_.value,
                                                   controller_.fansWithOwnPreset(fans_.value)));
}

// Non-finite speeds are ignored. A fan with its own assignment keeps the change there, leaving the
// shared fixed speeds and selection alone. A fan missing from fans_ is stored unclamped, and with
// linking on, every known fan gets that speed clamped to its own range. The result is saved, then
// fixed speeds are selected.
void FanViewModel::setManualRPM(std::int64_t fanIndex, float rpm) {
    if (!std::isfinite(rpm)) {
        return;
    }
    publish(fansLeftToSystemDefault_, false);
    if (fanAssignment(fanIndex)) {
        setFanPreset(fanIndex, FanAssignment::manual(rpm));
        return;
    }
    auto fan = std::find_if(fans_.value.begin(), fans_.value.end(),
                            [&](const FanInfo& f) { return f.id == fanIndex; });
    if (fan != fans_.value.end()) {
        const float value = clampToFan(rpm, *fan);
        ManualRPMMap manual = manualRPM_.value;
        manual[fanIndex] = value;
        publish(manualRPM_, std::move(manual));
        if (isLinkedManualControl_.value) {
            alignLinkedFans(*fan, value);
        }
    } else {
        ManualRPMMap manual = manualRPM_.value;
        manual[fanIndex] = rpm;
        if (isLinkedManualControl_.value) {
            for (const FanInfo& g : fans_.value) {
                manual[g.id] = clampToFan(rpm, g);
            }
        }
        publish(manualRPM_, std::move(manual));
    }
    collaborators_.presetManager.saveManualRPM(manualToSave());
    selectPreset(ActivePresetSelection::manualFixed());
}

// The controller derives the slider value from the manual map, told whether the selection is
// automatic.
double FanViewModel::sliderRPM(const FanInfo& f) const {
    return FanController::sliderRPM(f, manualRPM_.value, activeSelection_.value.isAutomatic());
}

// Turning linking on aligns every fan to the first one. Its value is its manual entry, or else the
// larger of its current and minimum speeds, clamped. For example, with no entry, currentRPM 800
// and minRPM 1200 give 1200. The speeds are saved and written only while fixed speeds are active.
void FanViewModel::toggleLinkedManualControl() {
    publish(isLinkedManualControl_, !isLinkedManualControl_.value);
    if (!isLinkedManualControl_.value || fans_.value.empty()) {
        return;
    }
    const FanInfo leader = fans_.value.front();
    auto found = manualRPM_.value.find(leader.id);
    const float value =
        clampToFan(found != manualRPM_.value.end() ? found->second
                                                   : std::max(leader.currentRPM, leader.minRPM),
                   leader);
    ManualRPMMap manual = manualRPM_.value;
    manual[leader.id] = value;
    publish(manualRPM_, std::move(manual));
    alignLinkedFans(leader, value);
    if (activeSelection_.value.kind() == ActivePresetSelection::Kind::manualFixed) {
        collaborators_.presetManager.saveManualRPM(manualToSave());
        evaluatePresetRules(true);
    }
}

// The controller rewrites the manual map from the readings for the current selection, and the
// result is published whole.
void FanViewModel::syncManualRPM(const TelemetrySnapshot& snapshot) {
    publish(manualRPM_,
            controller_.followReadings(snapshot, manualRPM_.value, activeSelection_.value));
}

// Compares each stored assignment's selection with a custom selection built from the curve id.
bool FanViewModel::isFollowedByAFanOfItsOwn(const Uuid& curve) const {
    return std::any_of(fanAssignments_.value.begin(), fanAssignments_.value.end(),
                       [&](const auto& own) {
                           return own.second.selection == ActivePresetSelection::custom(curve);
                       });
}

// Fans are re-evaluated only when the saved curve is in use, shared or per fan, since otherwise no
// command changes.
void FanViewModel::saveCustomPreset(const CustomCurvePreset& preset) {
    collaborators_.presetManager.savePreset(preset);
    publish(customPresets_, collaborators_.presetManager.customPresets());
    if (activeSelection_.value == ActivePresetSelection::custom(preset.id) ||
        isFollowedByAFanOfItsOwn(preset.id)) {
        evaluatePresetRules(true);
    }
}

// Usage is captured before deletion, because the store may change the selection and assignments.
// Those are then republished from the store.
void FanViewModel::deleteCustomPreset(const Uuid& id) {
    const bool wasActive = activeSelection_.value == ActivePresetSelection::custom(id);
    const bool wasFollowed = isFollowedByAFanOfItsOwn(id);
    collaborators_.presetManager.deletePreset(id);
    publish(customPresets_, collaborators_.presetManager.customPresets());
    publish(activeSelection_, collaborators_.presetManager.activeSelection());
    publish(fanAssignments_, collaborators_.presetManager.fanAssignments());
    if (wasActive || wasFollowed) {
        evaluatePresetRules(true);
    }
}

// Load problems are joined with single spaces into one error. Saved speeds are merged over the
// current map: non-finite ones are skipped, and entries absent from the save are kept.
void FanViewModel::loadPresets() {
    auto& store = collaborators_.presetManager;
    store.loadPresets();
    if (const auto problems = store.takeLoadProblems(); !problems.empty()) {
        std::string message;
        for (const std::string& problem : problems) {
            message += (message.empty() ? "" : " ") + problem;
        }
        publish(lastErrorMessage_, std::move(message));
    }
    publish(customPresets_, store.customPresets());
    publish(activeSelection_, store.activeSelection());
    publish(fanAssignments_, store.fanAssignments());
    publish(temperatureThresholds_, store.temperatureThresholds());
    publish(menuBarSettings_, store.menuBarSettings());
    ManualRPMMap manual = manualRPM_.value;
    for (const auto& [id, rpm] : store.savedManualRPM()) {
        if (std::isfinite(rpm)) {
            manual[id] = rpm;
        }
    }
    publish(manualRPM_, std::move(manual));
}

// Only the sanitized settings are published and saved. With telemetry running, an immediate poll
// is made when the menu bar now shows power or temperatures, and the timer is rescheduled either
// way.
void FanViewModel::updateMenuBarSettings(MenuBarDisplaySettings requested) {
    const MenuBarDisplaySettings settings = requested.sanitized();
    publish(menuBarSettings_, settings);
    collaborators_.presetManager.saveMenuBarSettings(settings);
    if (isTelemetryActive_) {
        if (settings.showPowerWatts || settings.showCPUTemp || settings.showGPUTemp ||
            settings.trioCenterSlot == TrioCenterSlot::powerWatts) {
            pollTelemetry(false);
        }
        rescheduleTimerIfNeeded();
    }
}

} // namespace ventoral

#pragma once

#include "core/control/CurveResponse.h"
#include "core/control/ThermalWatchdog.h"
#include "core/engine/FanWritePipeline.h"
#include "core/presets/FanPresetManager.h"
#include "core/telemetry/TelemetrySnapshot.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ventoral {

// One fan's command from a pass: the speed is already within the fan's range.
struct FanCommand {
    FanInfo fan;
    float rpm = 0;
    FanMode mode = FanMode::automatic;
    friend bool operator==(const FanCommand&, const FanCommand&) = default;
};

// A curve some of whose channels gave no reading on a pass. With all of them gone, the fans
// that follow it run at full speed.
struct LostCurveSensors {
    Uuid preset;
    std::string presetName;
    std::vector<CurveChannel> channels;
    bool allGone = false;
    friend bool operator==(const LostCurveSensors&, const LostCurveSensors&) = default;
};

namespace ControlText {
// "No reading from amdgpu edge or nvme Composite: the fans following "Case" run at full speed
// until one returns."
std::string curveSensorsGone(const LostCurveSensors& lost);
} // namespace ControlText

// What one pass decided: each fan's command, the manual speeds the sliders follow, and the
// curves that lost channels.
struct ControlPass {
    std::vector<FanCommand> commands;
    ManualRPMMap manualRPM;
    std::vector<LostCurveSensors> lostSensors;
    friend bool operator==(const ControlPass&, const ControlPass&) = default;
};

// What one fan follows: its own preset, or the active selection.
struct FanFollows {
    ActivePresetSelection selection;
    std::optional<FanAssignment> own;
};

// What may stop a command from reaching its fan.
struct WriteGate {
    bool isAuthorized = false;
    // Elevation was tried and is known not to be had: writes wait for authorization.
    bool elevationUnavailable = false;
    std::optional<std::int64_t> calibratingFan;
    // Fans the machine's own policy runs: automatic control for one of them means leaving it
    // there, so nothing is written.
    std::set<std::int64_t> systemPolicyFans = {};
};

// What became of one command.
struct WriteStep {
    std::optional<FanWriteRequest> dispatch; // the write to start now
    bool becameContested = false;            // the fan is left to another program from now on
    bool needsAuthorization = false;         // the user asked for it and may not
};

// The control loop's decisions, free of any toolkit: each fan's target and mode under the
// active preset, the manual speeds, the write pipeline's gate and the thermal watchdog. The
// application's engine drives it from its timer; it needs nothing of the application, so a
// program without Qt can drive it too.
class FanController {
public:
    explicit FanController(FanPresetManager& presets) : presets_(presets) {}

    // How each fan is named in the stored fan presets; a fan not listed goes by its index.
    void setFanKeys(FanKeys keys) { keys_ = std::move(keys); }
    const FanKeys& fanKeys() const { return keys_; }
    FanFollows follows(std::int64_t fan, const ActivePresetSelection& selection) const;
    // The fans that follow a preset of their own.
    std::set<std::int64_t> fansWithOwnPreset(const std::vector<FanInfo>& fans) const;
    // What each fan follows, in the order of `fans`.
    std::vector<ActivePresetSelection>
    effectiveSelections(const std::vector<FanInfo>& fans,
                        const ActivePresetSelection& selection) const;

    // One pass over `fans` with `snapshot`'s readings, each fan under what it follows. `manual`
    // is what the sliders hold; under every selection but a fixed manual one it follows the
    // fans' targets. A curve's hysteresis and ramp continue from the previous pass.
    ControlPass decide(const std::vector<FanInfo>& fans, const TelemetrySnapshot& snapshot,
                       const ManualRPMMap& manual, const ActivePresetSelection& selection);
    // The manual speeds after a poll: a fixed speed stays (within the fan's range); otherwise
    // what the preset asks, or the fan's own speed when it is automatic.
    ManualRPMMap followReadings(const TelemetrySnapshot& snapshot, const ManualRPMMap& manual,
                                const ActivePresetSelection& selection) const;

    // A command through the gate and the write pipeline.
    WriteStep submit(const FanCommand& command, const WriteGate& gate, bool userInitiated,
                     TimePoint now, TimePoint readAt);
    FanWritePipeline& pipeline() { return pipeline_; }
    const FanWritePipeline& pipeline() const { return pipeline_; }

    // Linked manual control: every other fan at the same share of its range as `leader`, but
    // those in `keep`.
    static ManualRPMMap alignLinked(const std::vector<FanInfo>& fans, const FanInfo& leader,
                                    float value, ManualRPMMap manual,
                                    const std::set<std::int64_t>& keep = {});
    // A slider's position for `fan`: its manual speed, else its target (its speed under Auto),
    // within its range.
    static double sliderRPM(const FanInfo& fan, const ManualRPMMap& manual, bool automatic);

private:
    // What a fan's curve held it at, and the curve as it was then.
    struct CurveMemory {
        CustomCurvePreset preset;
        CurveResponseState state;
    };
    FanFollows follows(std::int64_t fan, const ActivePresetSelection& selection,
                       const FanAssignments& own) const;
    // The target of a fan that follows `preset`, with its memory carried on.
    TargetEvaluation followCurve(const FanInfo& fan, const CustomCurvePreset& preset,
                                 const TelemetrySnapshot& snapshot, ControlPass& pass);

    FanPresetManager& presets_;
    FanWritePipeline pipeline_;
    FanKeys keys_;
    std::map<std::int64_t, CurveMemory> curves_; // by fan index
};

} // namespace ventoral

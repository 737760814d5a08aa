#pragma once

#include "core/control/ThermalWatchdog.h"
#include "core/engine/FanWritePipeline.h"
#include "core/presets/FanPresetManager.h"
#include "core/telemetry/TelemetrySnapshot.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ventoral {

// One fan's command from a pass: the speed is already within the fan's range.
struct FanCommand {
    FanInfo fan;
    float rpm = 0;
    FanMode mode = FanMode::automatic;
    friend bool operator==(const FanCommand&, const FanCommand&) = default;
};

// What one pass decided: each fan's command, and the manual speeds the sliders follow.
struct ControlPass {
    std::vector<FanCommand> commands;
    ManualRPMMap manualRPM;
    friend bool operator==(const ControlPass&, const ControlPass&) = default;
};

// What may stop a command from reaching its fan.
struct WriteGate {
    bool isAuthorized = false;
    // Elevation was tried and is known not to be had: writes wait for authorization.
    bool elevationUnavailable = false;
    std::optional<std::int64_t> calibratingFan;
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

    // One pass over `fans` with `snapshot`'s readings. `manual` is what the sliders hold;
    // under every selection but a fixed manual one it follows the fans' targets.
    ControlPass decide(const std::vector<FanInfo>& fans, const TelemetrySnapshot& snapshot,
                       const ManualRPMMap& manual, const ActivePresetSelection& selection) const;
    // The manual speeds after a poll: a fixed speed stays (within the fan's range); otherwise
    // what the preset asks, or the fan's own speed when it is automatic.
    ManualRPMMap followReadings(const TelemetrySnapshot& snapshot, const ManualRPMMap& manual,
                                const ActivePresetSelection& selection) const;

    // A command through the gate and the write pipeline.
    WriteStep submit(const FanCommand& command, const WriteGate& gate, bool userInitiated,
                     TimePoint now, TimePoint readAt);
    FanWritePipeline& pipeline() { return pipeline_; }
    const FanWritePipeline& pipeline() const { return pipeline_; }

    // Linked manual control: every other fan at the same share of its range as `leader`.
    static ManualRPMMap alignLinked(const std::vector<FanInfo>& fans, const FanInfo& leader,
                                    float value, ManualRPMMap manual);
    // A slider's position for `fan`: its manual speed, else its target (its speed under Auto),
    // within its range.
    static double sliderRPM(const FanInfo& fan, const ManualRPMMap& manual, bool automatic);

private:
    FanPresetManager& presets_;
    FanWritePipeline pipeline_;
};

} // namespace ventoral

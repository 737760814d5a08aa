#pragma once

#include "application/engine/EngineScenario.h"
#include "application/engine/FanViewModel.h"
#include "core/common/DefaultsStore.h"

#include <memory>

namespace ventoral {

// An engine over no machine at all, showing a written-down state: nothing is read, written or
// stored, and what a scenario leaves out is empty (no fans, no battery, no readings). The
// snapshot tool and the views' tests draw the panels with it.
class ScenarioEngine {
public:
    explicit ScenarioEngine(WallClock clock = systemWallClock());
    ~ScenarioEngine();
    ScenarioEngine(const ScenarioEngine&) = delete;
    ScenarioEngine& operator=(const ScenarioEngine&) = delete;

    FanViewModel& engine() { return *engine_; }
    // Reads a scenario document and shows it; throws DecodingError as the reader does.
    void show(std::string_view document);

private:
    class RefusingWriter;
    WallClock clock_;
    std::unique_ptr<SMCService> smc_;
    std::unique_ptr<FanSimulationService> sim_;
    std::shared_ptr<PowerBatteryService> power_;
    std::unique_ptr<FanPresetManager> presets_;
    std::unique_ptr<RefusingWriter> writer_;
    std::unique_ptr<FanViewModel> engine_;
};

} // namespace ventoral

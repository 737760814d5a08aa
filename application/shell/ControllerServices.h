#pragma once

#include "application/engine/FanViewModel.h"
#include "application/privileged/PrivilegedSMCWriter.h"
#include "core/power/PowerBatteryService.h"
#include "core/presets/FanPresetManager.h"
#include "core/simulation/FanSimulationService.h"
#include "core/smc/SMCService.h"
#include "platform/power/WatchedLowPowerMode.h"

#include <memory>

namespace ventoral {

// This machine's collaborators around the given services: the Low Power Mode flag and its
// events, the tray's appearance, the note of contested fans.
FanViewModelCollaborators linuxEngineCollaborators(SMCService& smc, FanSimulationService& sim,
                                                   PowerBatteryService& power,
                                                   FanPresetManager& presets, FanWriter& writer,
                                                   std::shared_ptr<WatchedLowPowerMode> lowPower);

// Everything the controller reads and drives over this process's machine, made once in the
// program's entry. The engine is made on first use (the command-line modes need none). Torn down
// in order: the fans are handed back first, then the engine goes before what it uses.
class ControllerServices {
public:
    ControllerServices();
    ~ControllerServices();
    ControllerServices(const ControllerServices&) = delete;
    ControllerServices& operator=(const ControllerServices&) = delete;

    SMCService& smc() { return *smc_; }
    PowerBatteryService& power() { return *power_; }
    FanPresetManager& presets() { return *presets_; }
    FanSimulationService& simulation() { return *simulation_; }
    PrivilegedSMCWriter& writer() { return *writer_; }
    FanViewModel& engine();
    // Hands every fan back to the firmware; a second call does nothing.
    void handBack();
    // Hands the fans back and ends the engine, while the application object still exists.
    void shutDown();

private:
    std::unique_ptr<SMCService> smc_;
    std::shared_ptr<WatchedLowPowerMode> lowPower_;
    std::shared_ptr<PowerBatteryService> power_;
    std::unique_ptr<FanPresetManager> presets_;
    std::unique_ptr<FanSimulationService> simulation_;
    std::shared_ptr<PrivilegedSMCWriter> writer_;
    std::unique_ptr<FanViewModel> engine_;
};

} // namespace ventoral

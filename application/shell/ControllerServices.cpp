/*
 * Gathers the Linux services that the fan engine needs. linuxEngineCollaborators wraps this
 * machine's palette, screen, Low Power Mode watcher and contested-fan note as lambdas for the
 * engine. ControllerServices owns the services themselves and builds them in member order. The
 * engine is made on first use and is reset in shutDown, after the fans are handed back and before
 * the services it uses are destroyed.
 */
#include "application/shell/ControllerServices.h"

#include "platform/defaults/FileDefaultsStore.h"
#include "platform/power/PowerProfiles.h"
#include "platform/power/SharedPowerBatteryService.h"
#include "platform/smc/SharedSMCService.h"
#include "platform/system/ContestedFansNote.h"
#include "platform/system/ProcessEnvironment.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <sdbus-c++/sdbus-c++.h>

namespace ventoral {

FanViewModelCollaborators linuxEngineCollaborators(SMCService& smc, FanSimulationService& sim,
                                                   PowerBatteryService& power,
                                                   FanPresetManager& presets, FanWriter& writer,
                                                   std::shared_ptr<WatchedLowPowerMode> lowPower) {
    FanViewModelCollaborators c(smc, sim, power, presets, writer);
    // Uptime is read from the proc root on each call, not once.
    c.systemUptime = [] { return systemUptimeSeconds(procRoot()); };
    // Without a QGuiApplication, as in the command-line modes, this reports light; 128 is the
    // middle of the 0–255 lightness range.
    c.systemIsDark = [] {
        // A dark panel has a dark window colour in the palette the tray follows.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    };
    // Gives 2.0 when there is no GUI application or no primary screen.
    c.screenScale = [] {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
        return screen ? screen->devicePixelRatio() : 2.0;
    };
    // Each lambda holds its own shared_ptr to the watcher, so the watcher stays alive for as long
    // as any copy of the collaborators does.
    c.isLowPowerModeEnabled = [lowPower] { return lowPower->isEnabled(); };
    c.readLowPowerModeBack = [lowPower] { return lowPower->refresh(); };
    c.isLowPowerModeAvailable = [lowPower] { return lowPower->isAvailable(); };
    c.subscribeToPowerState = [lowPower](std::function<void(bool)> onChange) {
        lowPower->subscribe(std::move(onChange));
    };
    c.contestedFansChanged = [](const std::vector<std::string>& fans) {
        ContestedFansNote().write(fans);
    };
    return c;
}

// Members are initialised in declaration order: smc_ comes before power_ and writer_, which
// dereference it, and lowPower_ comes before power_, which takes it.
ControllerServices::ControllerServices()
    : smc_(makeProcessSMCService()),
      lowPower_(std::make_shared<WatchedLowPowerMode>(sysfsRoot(), openSystemBus)),
      power_(PowerBatteryService::make(linuxPowerBatteryPlatform(*smc_, lowPower_))),
      presets_(std::make_unique<FanPresetManager>(
          std::make_shared<FileDefaultsStore>(FileDefaultsStore::userFolder()))),
      simulation_(std::make_unique<FanSimulationService>(SimulationHost{
          systemWallClock(),
          [root = procRoot()] { return systemUptimeSeconds(root); },
          ownExecutablePath(),
      })),
      writer_(PrivilegedSMCWriter::make(processWriterPlatform(*smc_))) {}

ControllerServices::~ControllerServices() {
    shutDown();
}

void ControllerServices::shutDown() {
    // The engine must still exist while it hands the fans back, so handBack runs before the reset.
    handBack();
    engine_.reset();
}

FanViewModel& ControllerServices::engine() {
    if (!engine_) {
        engine_ = std::make_unique<FanViewModel>(
            linuxEngineCollaborators(*smc_, *simulation_, *power_, *presets_, *writer_, lowPower_),
            true);
    }
    return *engine_;
}

void ControllerServices::handBack() {
    // An engine that was never made has no fans to hand back.
    if (engine_) {
        engine_->handleTermination();
    }
}

} // namespace ventoral

#pragma once

#include "application/engine/FanViewModel.h"
#include "application/shell/ControllerServices.h"
#include "core/common/DefaultsStore.h"
#include "platform/power/SharedPowerBatteryService.h"
#include "platform/power/WatchedLowPowerMode.h"
#include "platform/smc/SharedSMCService.h"
#include "platform/sysfs/SysfsFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SysfsFixture.h"

#include <QTimer>
#include <fstream>
#include <map>
#include <sdbus-c++/sdbus-c++.h>
#include <string>

namespace ventoral::testing {

// The nct6775 desktop with the engine assembled as the running program assembles it: the
// process's controller service with its thermal channels, the Low Power Mode flag kept by
// events, the machine's power platform. Its own system bus; ticks are driven by the caller,
// and so is the time where `clock` is given.
struct AssembledDesktop {
    explicit AssembledDesktop(FanWriter& writer, WallClock clock = nullptr)
        : writer_(writer), clock_(std::move(clock)) {
        nct6775Desktop(machine);
        machine.write("firmware/acpi/platform_profile_choices", "quiet balanced performance");
        machine.write("firmware/acpi/platform_profile", "balanced");
        std::ofstream(proc.path() + "/uptime") << "100.0 100.0\n";
        smc = makeProcessSMCService();
        lowPower = std::make_shared<WatchedLowPowerMode>(machine.root(), openSystemBus);
        power = PowerBatteryService::make(linuxPowerBatteryPlatform(*smc, lowPower));
        start();
    }
    // The program quits and starts again over the same stored settings.
    void restart() {
        engine.reset();
        start();
    }
    void start() {
        presets = std::make_unique<FanPresetManager>(defaults);
        auto collaborators =
            linuxEngineCollaborators(*smc, sim, *power, *presets, writer_, lowPower);
        if (clock_) {
            collaborators.now = clock_;
        }
        engine = std::make_unique<FanViewModel>(std::move(collaborators), true);
        engine->stopTelemetry();
        engine->startTelemetry();
        engine->timer()->stop();
    }
    void setFull(bool full) {
        engine->setDashboardVisible(full);
        engine->telemetryTick(); // anything a change of visibility starts settles here
        // Including the energy sample that tick began: without a main loop its completion
        // runs on the sampling thread, and would land in the next tick's count.
        power->drainBackgroundWork();
    }
    // The files one tick opens, each with how often; with `relative`, those of the machine
    // below its root.
    std::map<std::string, int> countedTick(bool relative = true) {
        sysfs::OpenCounter counter;
        engine->telemetryTick();
        std::map<std::string, int> opens;
        for (const auto& [path, count] : counter.opens()) {
            const bool mine = relative && path.rfind(machine.root(), 0) == 0;
            opens[mine ? path.substr(machine.root().size()) : path] = count;
        }
        return opens;
    }

    PrivateBus bus;
    SysfsFixture machine;
    TemporaryFolder proc;
    ScopedEnvironmentVariable sysfs{"VENTORAL_SYSFS_ROOT", machine.root()};
    ScopedEnvironmentVariable procfs{"VENTORAL_PROC_ROOT", proc.path()};
    ScopedEnvironmentVariable systemBus{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()};
    ScopedEnvironmentVariable noProfile{"VENTORAL_SMC_PROFILE", ""};
    std::unique_ptr<SMCService> smc;
    std::shared_ptr<WatchedLowPowerMode> lowPower;
    std::shared_ptr<PowerBatteryService> power;
    FanSimulationService sim{SimulationHost{}};
    std::shared_ptr<InMemoryDefaultsStore> defaults = std::make_shared<InMemoryDefaultsStore>();
    std::unique_ptr<FanPresetManager> presets;
    std::unique_ptr<FanViewModel> engine;

private:
    FanWriter& writer_;
    WallClock clock_;
};

} // namespace ventoral::testing

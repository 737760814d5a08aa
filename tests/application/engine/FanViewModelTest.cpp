/*
 * Tests drive a FanViewModel through the Rig harness and check its poll interval, power history,
 * change-only publishing, thermal watchdog, manual speeds, readouts and menu bar image. Each test
 * builds a fresh Rig, changes sensor keys with set or through the rig's fakes, then calls
 * pollTelemetry, telemetryTick, selectPreset or a setter, and checks the engine's published state
 * or counts its signals with QSignalSpy. Passing true to pollTelemetry gives a full poll that
 * reads temperatures, and false gives a light one. One test instead wires a real hwmon transport
 * over a sysfs fixture and waits for the engine's own timer to fire.
 */
#include "application/engine/FanViewModel.h"

#include "application/menubar/TrioMenuBarIconRenderer.h"
#include "platform/hwmon/HwmonSmcTransport.h"
#include "tests/application/engine/EngineRig.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/EventLoop.h"
#include "tests/support/SysfsFixture.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The interval follows what is on screen. Both rigs start at 3.5 s because the default settings
// show the CPU. With no live menu bar values, the real rig slows to 6 s with 1.5 s of tolerance,
// and its QTimer runs at 6000 ms. Silent brings it back to 3.5 s, an open popover sets 2 s, and
// closing the popover returns it to 6 s.
TEST(FanViewModelLoop, IntervalRule) {
    Rig simulated(0);
    EXPECT_TRUE(simulated.engine->isSimulatedMode());
    EXPECT_EQ(simulated.engine->privilegeStatus(), PrivilegedWriteMode::simulationOnly);
    EXPECT_TRUE(simulated.engine->isAuthorized());
    simulated.noLiveMenuBarValues();
    EXPECT_EQ(simulated.engine->scheduledInterval(), 3.5);

    Rig real;
    EXPECT_FALSE(real.engine->isSimulatedMode());
    EXPECT_EQ(real.engine->scheduledInterval(), 3.5); // the initial settings show the CPU
    real.noLiveMenuBarValues();
    EXPECT_EQ(real.engine->scheduledInterval(), 6.0);
    EXPECT_EQ(real.engine->timerTolerance(), 1.5);
    ASSERT_TRUE(real.engine->timer());
    EXPECT_EQ(real.engine->timer()->interval(), 6000);
    real.engine->selectPreset(Selection::builtin(BuiltinPresetType::silent));
    EXPECT_EQ(real.engine->scheduledInterval(), 3.5);
    real.engine->selectPreset(Selection::builtin(BuiltinPresetType::automatic));

    // The spy is created after switching back to Auto, so its count covers only the immediate full
    // poll that opening the popover triggers.
    QSignalSpy fans(real.engine.get(), &FanViewModel::fansChanged);
    real.set("F0Ac", 2500);
    real.engine->setPopoverVisible(true); // one full poll at once
    EXPECT_EQ(fans.count(), 1);
    EXPECT_EQ(real.engine->scheduledInterval(), 2.0);
    // Battery details need the top energy apps while shown, and closing the popover also clears
    // the details flag.
    real.engine->setPopoverBatteryDetailsVisible(true);
    EXPECT_TRUE(real.engine->needsTopEnergyApps());
    real.engine->setPopoverVisible(false);
    EXPECT_FALSE(real.engine->isPopoverShowingBatteryDetails());
    EXPECT_EQ(real.engine->scheduledInterval(), 6.0);

    // The timer pointer is kept so the check after rescheduleTimerIfNeeded can show that an
    // unchanged interval reuses the same QTimer instead of replacing it.
    QTimer* before = real.engine->timer();
    real.engine->rescheduleTimerIfNeeded();
    EXPECT_EQ(real.engine->timer(), before); // nothing to change: the same timer
    // Once stopped, the timer is gone and scheduledInterval reads 0, which is how a caller can
    // tell that polling is off.
    real.engine->stopTelemetry();
    EXPECT_EQ(real.engine->scheduledInterval(), 0);
    EXPECT_EQ(real.engine->timer(), nullptr);
}

// Seventy full polls 2 s apart leave the history capped at 60 entries. The oldest kept entry is 59
// steps, or 118 s, before the final clock, and the newest entry holds the rig's default 14 W.
TEST(FanViewModelLoop, PowerHistory) {
    Rig rig;
    rig.engine->setDashboardVisible(true); // every poll full
    const std::size_t start = rig.engine->powerHistory().size();
    for (int i = 0; i < 70; ++i) {
        rig.clock += 2s;
        rig.engine->telemetryTick();
    }
    ASSERT_EQ(rig.engine->powerHistory().size(), 60u);
    // The history already holds entries before the loop, so the cap is reached from a non-empty
    // start.
    EXPECT_GT(start, 0u);
    EXPECT_EQ(rig.engine->powerHistory().back().systemWatts, 14);
    EXPECT_EQ(rig.engine->powerHistory().front().timestamp, rig.clock - 2s * 59);

    Rig quiet;
    // With PSTR removed and an AC-only description, a full poll yields no system, adapter or
    // battery figure, so the history must not grow.
    quiet.transport->removeKey("PSTR");
    // On external power with no adapter reading: no system, adapter or battery figure at all.
    quiet.sources->descriptions =
        std::vector<LooseDictionary>{{{"Power Source State", "AC Power"}}};
    quiet.engine->setDashboardVisible(true);
    const std::size_t before = quiet.engine->powerHistory().size();
    quiet.engine->pollTelemetry(true);
    EXPECT_EQ(quiet.engine->powerHistory().size(), before); // nothing to record
}

// Only power watts are shown in the menu bar. A light poll with unchanged readings emits none of
// the fan, battery or power signals. Raising systemWatts to 20 then emits powerTelemetryChanged
// alone.
TEST(FanViewModelLoop, LightPollPublishesOnlyChanges) {
    Rig rig;
    MenuBarDisplaySettings settings;
    settings.showCPUTemp = false;
    settings.showPowerWatts = true;
    rig.engine->updateMenuBarSettings(settings);
    QSignalSpy fans(rig.engine.get(), &FanViewModel::fansChanged);
    QSignalSpy battery(rig.engine.get(), &FanViewModel::batteryStateChanged);
    QSignalSpy power(rig.engine.get(), &FanViewModel::powerTelemetryChanged);
    QSignalSpy sensors(rig.engine.get(), &FanViewModel::sensorsChanged);
    rig.engine->pollTelemetry(false);
    EXPECT_EQ(fans.count() + battery.count() + power.count(), 0);
    rig.systemWatts = 20;
    // The telemetry is copied before the second poll so that the final comparison proves
    // systemWatts is the only field that moved.
    auto before = rig.engine->powerTelemetry();
    rig.engine->pollTelemetry(false);
    EXPECT_EQ(power.count(), 1);
    EXPECT_EQ(fans.count() + battery.count() + sensors.count(), 0);
    before.systemWatts = 20;
    EXPECT_EQ(rig.engine->powerTelemetry(), before); // that field alone
}

// onChange is the callback the engine installs on the power-source monitor. While telemetry runs,
// it repolls the battery and publishes the change. After stopTelemetry, or once the engine is
// destroyed, it does nothing.
TEST(FanViewModelLoop, PowerSourceChangesPollWhileRunningAndNotAfter) {
    Rig rig;
    ASSERT_TRUE(rig.monitor->onChange);
    QSignalSpy battery(rig.engine.get(), &FanViewModel::batteryStateChanged);
    rig.sources->descriptions = std::vector<LooseDictionary>{{{"Type", "InternalBattery"},
                                                              {"Is Present", true},
                                                              {"Power Source State", "AC Power"},
                                                              {"Current Capacity", 40},
                                                              {"Max Capacity", 100}}};
    rig.monitor->onChange(); // no main-thread executor installed: it runs at once
    EXPECT_EQ(battery.count(), 1);
    EXPECT_EQ(rig.engine->batteryState().percentage, 40);
    rig.engine->stopTelemetry();
    // The capacity moves from 40 to 41, so a poll would have reported a change. The count staying
    // at 1 proves that the callback was ignored.
    rig.sources->descriptions->front().insert_or_assign("Current Capacity", 41);
    rig.monitor->onChange();
    EXPECT_EQ(battery.count(), 1); // stopped: ignored
    // The callback is copied first so it can be invoked after the engine it came from has been
    // destroyed.
    auto callback = rig.monitor->onChange;
    rig.engine.reset();
    callback(); // the engine is gone: ignored, and no crash
}

// checkHardware takes the writer's status as it is at that moment. A later telemetryTick rechecks
// it and picks up the dbusDaemon status without another checkHardware call.
TEST(FanViewModelLoop, PrivilegeRecheckAuthorizes) {
    Rig rig;
    rig.writer.status = PrivilegedWriteMode::unauthorized;
    rig.engine->checkHardware();
    EXPECT_FALSE(rig.engine->isAuthorized());
    rig.writer.status = PrivilegedWriteMode::dbusDaemon;
    rig.engine->telemetryTick();
    EXPECT_TRUE(rig.engine->isAuthorized());
    EXPECT_EQ(rig.engine->privilegeStatus(), PrivilegedWriteMode::dbusDaemon);
}

// Under the custom curve, the watchdog trips at 95.0 °C but not at 94.9 °C while the fans sit at
// half range. At 97 °C it stays quiet when both fans are near full range, for example 5300 of
// 1200–6000 is about 85 %, but trips when one fan is at 50 %. Max trips only when writes are
// refused, and Auto never trips, even at 99 °C.
TEST(FanViewModelWatchdog, Cases) {
    struct Case {
        const char* name;
        Selection selection;
        bool authorized;
        double celsius;
        double fan0RPM, fan1RPM; // ranges 1200–6000 and 1000–5000
        bool trips;
    };
    // The same curve is saved into every rig, so Selection::custom(curve.id) resolves in each one.
    const CustomCurvePreset curve = testCurve();
    const Selection custom = Selection::custom(curve.id);
    const Case cases[] = {
        {"curve at 95.0, fans at half", custom, true, 95.0, 3600, 3000, true},
        {"curve at 94.9", custom, true, 94.9, 3600, 3000, false},
        {"fans already high", custom, true, 97, 5300, 4400, false},
        {"one fan not high", custom, true, 97, 5300, 3000, true},
        {"Max, authorized", Selection::builtin(BuiltinPresetType::max), true, 97, 3000, 3000,
         false},
        {"Max, unauthorized", Selection::builtin(BuiltinPresetType::max), false, 97, 3000, 3000,
         true},
        {"Auto", Selection::builtin(BuiltinPresetType::automatic), true, 99, 3000, 3000, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.engine->saveCustomPreset(curve);
        rig.writer.status = c.authorized ? PrivilegedWriteMode::privilegedHelper
                                         : PrivilegedWriteMode::unauthorized;
        if (!c.authorized) {
            rig.writer.outcome = SMCError::privilegedRequired(); // every route refuses
        }
        // checkHardware runs after the writer's status is set, so the engine's authorization
        // matches the case before the preset is applied.
        rig.engine->checkHardware();
        rig.engine->selectPreset(c.selection);
        rig.set("F0Ac", c.fan0RPM);
        rig.set("F1Ac", c.fan1RPM);
        rig.set("TC0P", c.celsius);
        // A full poll is used because it reads TC0P, which the watchdog checks.
        rig.engine->pollTelemetry(true);
        EXPECT_EQ(rig.engine->isSafetyTripped(), c.trips) << c.name;
        // A trip always hands cooling back to Auto.
        if (c.trips) {
            EXPECT_EQ(rig.engine->activeSelection(),
                      Selection::builtin(BuiltinPresetType::automatic));
        }
    }
    // The message shows one decimal place. The trip has hysteresis: it holds at 90 °C and clears
    // only once the reading falls to 87.9 °C, which also removes the message.
    Rig rig;
    rig.engine->saveCustomPreset(curve);
    rig.engine->selectPreset(custom);
    rig.set("TC0P", 95.0);
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(rig.engine->safetyMessage(),
              "Thermal Watchdog: CPU hit 95.0\u00B0C! Restoring Auto cooling.");
    rig.set("TC0P", 90);
    rig.engine->pollTelemetry(true);
    EXPECT_TRUE(rig.engine->isSafetyTripped()); // hysteresis
    rig.set("TC0P", 87.9);
    rig.engine->pollTelemetry(true);
    EXPECT_FALSE(rig.engine->isSafetyTripped());
    EXPECT_EQ(rig.engine->safetyMessage(), std::nullopt);
}

// Acknowledging clears the flag and the message with a single isSafetyTrippedChanged. The trip
// left the selection on Auto, so the next hot poll does not trip. Reselecting the curve trips
// again, and the message carries the new 97.0 reading.
TEST(FanViewModelWatchdog, AcknowledgeClearsTheTripAndItsMessage) {
    Rig rig;
    const CustomCurvePreset curve = testCurve();
    rig.engine->saveCustomPreset(curve);
    rig.engine->selectPreset(Selection::custom(curve.id));
    rig.set("TC0P", 97);
    rig.engine->pollTelemetry(true);
    ASSERT_TRUE(rig.engine->isSafetyTripped());
    QSignalSpy tripped(rig.engine.get(), &FanViewModel::isSafetyTrippedChanged);
    rig.engine->acknowledgeSafetyTrip();
    EXPECT_FALSE(rig.engine->isSafetyTripped());
    EXPECT_EQ(rig.engine->safetyMessage(), std::nullopt);
    EXPECT_EQ(tripped.count(), 1);
    rig.engine->pollTelemetry(true); // still hot, but on Auto: nothing to intervene in
    EXPECT_FALSE(rig.engine->isSafetyTripped());
    rig.engine->selectPreset(Selection::custom(curve.id)); // the watchdog steps in again
    rig.engine->pollTelemetry(true);
    EXPECT_TRUE(rig.engine->isSafetyTripped());
    EXPECT_EQ(rig.engine->safetyMessage(),
              "Thermal Watchdog: CPU hit 97.0\u00B0C! Restoring Auto cooling.");
}

// The user's locale groups digits in the label; the C-style texts keep their full stop.
TEST(FanViewModelReadouts, CommaLocaleGroupsDigitsButKeepsTheFullStop) {
    // The process runs under a comma-decimal C locale and a German QLocale. The watchdog message
    // still prints 96.3, while the label groups 3300 as 3.300.
    testing::CommaLocale german;
    ASSERT_TRUE(german.active()) << german.problem();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Rig rig;
    const CustomCurvePreset curve = testCurve();
    rig.engine->saveCustomPreset(curve);
    rig.engine->selectPreset(Selection::custom(curve.id));
    MenuBarDisplaySettings settings;
    settings.showRPM = true;
    rig.engine->updateMenuBarSettings(settings);
    rig.set("F0Ac", 3600);
    rig.set("F1Ac", 3000);
    rig.set("TC0P", 96.3);
    // The label reads 50 % average, an average RPM of (3600+3000)/2 = 3300, and 96.3 °C rounded to
    // 96 °C.
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(rig.engine->safetyMessage(),
              "Thermal Watchdog: CPU hit 96.3\u00B0C! Restoring Auto cooling.");
    EXPECT_EQ(rig.engine->menuBarLabelText(), "50% \u2022 3.300 RPM \u2022 96\u00B0C");
    // The English default is restored so that later tests in the same process format with US
    // rules.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Requesting 9000 on fan 0 is clamped to its 6000 maximum. While linked, fan 1 moves to the same
// share of its own range, which is 5000, and that write is issued at once. At 3600, fan 0 is at 50
// % of 1200–6000, so fan 1 goes to 50 % of 1000–5000, which is 3000, and the presets store it. A
// NaN request changes nothing.
TEST(FanViewModelManual, SpeedsAndLinking) {
    Rig rig;
    rig.engine->setManualRPM(0, 9000);
    EXPECT_EQ(rig.engine->manualRPM().at(0), 6000);
    EXPECT_EQ(rig.engine->manualRPM().at(1), 5000);
    EXPECT_EQ(rig.engine->activeSelection(), Selection::manualFixed());
    EXPECT_EQ(rig.writer.calls.back(), "rpm 1 5000"); // written at once
    rig.engine->setManualRPM(0, 3600);
    EXPECT_EQ(rig.engine->manualRPM().at(0), 3600);
    EXPECT_EQ(rig.engine->manualRPM().at(1), 3000);
    EXPECT_EQ(rig.presets->savedManualRPM().at(1), 3000);
    auto before = rig.engine->manualRPM();
    rig.engine->setManualRPM(0, std::nanf(""));
    EXPECT_EQ(rig.engine->manualRPM(), before);
    rig.engine->toggleLinkedManualControl();
    rig.engine->setManualRPM(0, 2000);
    EXPECT_EQ(rig.engine->manualRPM().at(1), 3000); // unlinked: fan 1 stays

    // This fan has min and max both at 1200. With a current speed of 1500 the slider reads 1201,
    // and with 1100 it reads 1200.
    FanInfo pinned;
    pinned.id = 7;
    pinned.minRPM = 1200;
    pinned.maxRPM = 1200;
    pinned.currentRPM = 1500;
    Rig automatic;
    EXPECT_EQ(automatic.engine->sliderRPM(pinned), 1201);
    pinned.currentRPM = 1100;
    EXPECT_EQ(automatic.engine->sliderRPM(pinned), 1200);
}

// Under Auto with no live menu bar values, a light poll leaves the snapshot without sensors.
// Selecting a curve must read temperatures first, so that the curve is evaluated on the current 80
// °C.
TEST(FanViewModelManual, SelectingACurveReadsTemperaturesFirst) {
    Rig rig;
    rig.noLiveMenuBarValues(); // light polls under Auto read no temperatures
    rig.engine->pollTelemetry(false);
    ASSERT_TRUE(rig.engine->latestSnapshot());
    EXPECT_TRUE(rig.engine->latestSnapshot()->sensors.empty());
    rig.set("TC0P", 80);
    const CustomCurvePreset curve = testCurve();
    rig.engine->saveCustomPreset(curve);
    rig.engine->selectPreset(Selection::custom(curve.id));
    EXPECT_FALSE(rig.engine->latestSnapshot()->sensors.empty());
    EXPECT_NEAR(rig.engine->cpuTemperature(), 80, 1e-4);
}

// In simulated mode, Max puts every simulated fan in manual mode at its maximum target, and Auto
// returns them all to automatic. A manual 3000 becomes fan 0's target, and over 20 simulated
// seconds its reported speed climbs past 2000.
TEST(FanViewModelRules, SimulatedFansFollowEveryPresetKind) {
    Rig rig(0);
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::max));
    for (const FanInfo& fan : rig.sim->readFans()) {
        EXPECT_EQ(fan.mode, FanMode::manual);
        EXPECT_EQ(fan.targetRPM, fan.maxRPM);
    }
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::automatic));
    for (const FanInfo& fan : rig.sim->readFans()) {
        EXPECT_EQ(fan.mode, FanMode::automatic);
    }
    rig.engine->setManualRPM(0, 3000);
    EXPECT_EQ(rig.sim->readFans()[0].targetRPM, 3000);
    for (int i = 0; i < 20; ++i) {
        rig.clock += 1s;
        rig.engine->telemetryTick();
    }
    EXPECT_GT(rig.engine->fans()[0].currentRPM, 2000); // the simulated fan ramps to it
}

// For each built-in preset and the custom curve, each simulated fan's mode matches
// evaluateTargetRPM on the engine's latest snapshot. Manual targets equal that evaluation clamped
// to the fan's min–max range.
TEST(FanViewModelRules, EveryPresetKindReachesTheSimulatedFans) {
    Rig rig(0);
    const CustomCurvePreset curve = testCurve();
    rig.engine->saveCustomPreset(curve);
    std::vector<Selection> selections;
    for (BuiltinPresetType type : allBuiltinPresetTypes) {
        selections.push_back(Selection::builtin(type));
    }
    selections.push_back(Selection::custom(curve.id));
    for (const Selection& selection : selections) {
        rig.engine->selectPreset(selection);
        // The snapshot is taken right after selecting, so the expected targets are computed from
        // the same readings the engine used.
        const TelemetrySnapshot snapshot = *rig.engine->latestSnapshot();
        const auto simulated = rig.sim->readFans();
        ASSERT_EQ(simulated.size(), rig.engine->fans().size());
        for (std::size_t i = 0; i < simulated.size(); ++i) {
            const FanInfo& f = rig.engine->fans()[i];
            auto want = rig.presets->evaluateTargetRPM(f, snapshot);
            EXPECT_EQ(simulated[i].mode, want.mode) << selection.title();
            if (want.mode == FanMode::manual) {
                EXPECT_EQ(simulated[i].targetRPM,
                          std::max(std::min(want.targetRPM, f.maxRPM), f.minRPM))
                    << selection.title();
            }
        }
    }
}

// A real hwmon transport reads an nct6775 desktop fixture, showing four fans and a CPU temperature
// of 48.25 °C from Tctl. The power service reads through the same SMCService on the wall clock.
// With the popover open the timer runs every 2 s, and the test waits for a written fan1_input of
// 1500 to appear at fans()[1].
TEST(FanViewModelLoop, RunsOnAFixtureMachineAndTheTimerTicks) {
    testing::SysfsFixture desktop;
    testing::nct6775Desktop(desktop);
    SMCService smc(std::make_unique<HwmonSmcTransport>(
        desktop.root(), FanControlMemory::folderFor(desktop.root())));
    FanSimulationService sim;
    PowerBatteryPlatform p;
    p.readPowerSensors = [&] { return smc.readPowerAndBatterySensors(); };
    p.now = systemWallClock();
    auto power = PowerBatteryService::make(p);
    FanPresetManager presets(std::make_shared<InMemoryDefaultsStore>());
    FakeWriter writer;
    FanViewModelCollaborators c(smc, sim, *power, presets, writer);
    FanViewModel engine(std::move(c), true);
    EXPECT_FALSE(engine.isSimulatedMode());
    EXPECT_EQ(engine.hardwareFanCount(), 4);
    EXPECT_EQ(engine.fans().size(), 4u);
    EXPECT_NEAR(engine.cpuTemperature(), 48.25, 0.01); // Tctl

    engine.setPopoverVisible(true); // every 2 s
    ASSERT_EQ(engine.scheduledInterval(), 2.0);
    desktop.write("devices/platform/nct6775.656/hwmon/hwmon2/fan1_input", "1500");
    // The timer fired and the poll saw the change; the bound only ends a hang.
    EXPECT_TRUE(testing::eventually([&] { return engine.fans()[1].currentRPM == 1500; }, 30000));
}

// Both fans sit at 50 % of their ranges, so the average is 50 % and the US label groups 3300 as
// 3,300. With the icon, percentage and CPU temperature all switched off, the engine turns the icon
// back on and the label is empty.
TEST(FanViewModelReadouts, AveragesLabelAndImage) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Rig rig;
    MenuBarDisplaySettings settings;
    settings.showRPM = true;
    rig.set("F0Ac", 3600); // 50 % of 1200–6000
    rig.set("F1Ac", 3000); // 50 % of 1000–5000
    rig.engine->updateMenuBarSettings(settings);
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(rig.engine->averageFanPercentage(), 50);
    EXPECT_EQ(rig.engine->menuBarLabelText(), "50% \u2022 3,300 RPM \u2022 62\u00B0C");
    settings = {};
    settings.showIcon = false;
    settings.showPercentage = false;
    settings.showCPUTemp = false;
    rig.engine->updateMenuBarSettings(settings);
    EXPECT_TRUE(rig.engine->menuBarSettings().showIcon); // never all off
    EXPECT_EQ(rig.engine->menuBarLabelText(), "");
    // A trio key asked for 9.6 points comes out at 12, and one asked for 16.4 comes out at 16.
    EXPECT_EQ(rig.engine->menuBarTrioKey(9.6, true).pointSize, 12);
    EXPECT_EQ(rig.engine->menuBarTrioKey(16.4, true).pointSize, 16);
    // The icon of the engine's own state, 22 points at the screen's scale of 2 drawn twice over.
    auto image = TrioMenuBarIconRenderer::renderFor(rig.engine->menuBarTrioKey(22, false),
                                                    rig.engine->screenScale(), false,
                                                    rig.engine->systemIsDark());
    ASSERT_TRUE(image);
    // Twenty-two points at a scale of 4 gives 88×88 pixels.
    EXPECT_EQ(image->size(), QSize(88, 88));
    EXPECT_EQ(image->devicePixelRatio(), 4);
    EXPECT_EQ(*image,
              *TrioMenuBarIconRenderer::rasterize(rig.engine->menuBarTrioKey(22, false), 2));

    EXPECT_EQ(rig.engine->batteryTemperature(), 32.0); // no battery reading or sensor

    // Removing FNum makes the next full poll find no fans. The averages then fall back to 0 RPM, a
    // 1200–6500 range and 0 %.
    Rig none;
    none.transport->removeKey("FNum"); // the fans vanish
    none.engine->pollTelemetry(true);
    EXPECT_TRUE(none.engine->fans().empty());
    EXPECT_EQ(none.engine->averageRPM(), 0);
    EXPECT_EQ(none.engine->averageMinRPM(), 1200);
    EXPECT_EQ(none.engine->averageMaxRPM(), 6500);
    EXPECT_EQ(none.engine->averageFanPercentage(), 0);
}

} // namespace
} // namespace ventoral

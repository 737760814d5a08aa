/*
 * Checks, case by case, which telemetry the shown views ask for and how often the loop polls for
 * it.
 */
#include "core/control/TelemetryDemand.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

// The demand's fields read, by the cases, as popover open, popover details, dashboard open and
// dashboard section; details or a section count only while their view is open, and an empty demand
// wants every sensor only when telemetry is not active.
TEST(TelemetryDemand, WhatTheShownViewsNeed) {
    using S = DashboardSection;
    struct Case {
        const char* name;
        TelemetryDemand demand;
        bool telemetryActive;
        bool apps;
        bool allSensors;
    };
    const std::vector<Case> cases{
        {"nothing shown", {}, true, false, false},
        {"nothing shown, loop stopped", {}, false, false, true},
        {"popover summary", {true, false, false, S::cooling}, true, false, false},
        {"popover battery details", {true, true, false, S::cooling}, true, true, false},
        {"details flag of a closed popover", {false, true, false, S::cooling}, true, false, false},
        {"dashboard power page", {false, false, true, S::batteryPower}, true, true, false},
        {"power page chosen, dashboard closed",
         {false, false, false, S::batteryPower},
         true,
         false,
         false},
        {"dashboard sensors page", {false, false, true, S::sensors}, true, false, true},
        {"dashboard cooling page: its curve editor lists every channel",
         {false, false, true, S::cooling},
         true,
         false,
         true},
        {"dashboard menu bar page", {false, false, true, S::menuBar}, true, false, false},
        {"sensors page chosen, dashboard closed",
         {false, false, false, S::sensors},
         true,
         false,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.demand.needsTopEnergyApps(), c.apps) << c.name;
        EXPECT_EQ(c.demand.needsAllThermalSensors(c.telemetryActive), c.allSensors) << c.name;
    }
}

// Intervals come in three steps: 2 s whenever a view is shown, even over a preset or simulation;
// 3.5 s when a preset, a menu-bar temperature, watts in the ring or simulation needs fresh data; 6
// s otherwise.
TEST(TelemetryDemand, PollInterval) {
    MenuBarDisplaySettings quiet;
    quiet.showIcon = true;
    quiet.iconStyle = MenuBarIconStyle::fanBlades;
    quiet.showCPUTemp = false;
    MenuBarDisplaySettings cpu = quiet;
    cpu.showCPUTemp = true;
    MenuBarDisplaySettings watts = quiet;
    watts.iconStyle = MenuBarIconStyle::trioRing;
    watts.trioCenterSlot = TrioCenterSlot::powerWatts;
    // Keeps the watts slot but goes back to the blades style, where the slot does not shorten
    // polling, as its 6 s case shows.
    MenuBarDisplaySettings wattsUnderBlades = watts;
    wattsUnderBlades.iconStyle = MenuBarIconStyle::fanBlades;
    const TelemetryDemand none;
    const TelemetryDemand popover{true, false, false, DashboardSection::cooling};
    const TelemetryDemand dashboard{false, false, true, DashboardSection::menuBar};
    struct Case {
        const char* name;
        TelemetryDemand demand;
        bool override;
        MenuBarDisplaySettings menuBar;
        bool simulated;
        double seconds;
    };
    const std::vector<Case> cases{
        {"idle", none, false, quiet, false, 6.0},
        {"popover", popover, true, cpu, true, 2.0},
        {"dashboard", dashboard, false, quiet, false, 2.0},
        {"a preset", none, true, quiet, false, 3.5},
        {"a live temperature", none, false, cpu, false, 3.5},
        {"watts in the ring", none, false, watts, false, 3.5},
        {"watts slot under the blades", none, false, wattsUnderBlades, false, 6.0},
        {"simulation", none, false, quiet, true, 3.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desiredPollInterval(c.demand, c.override, c.menuBar, c.simulated), c.seconds)
            << c.name;
    }
}

} // namespace
} // namespace ventoral

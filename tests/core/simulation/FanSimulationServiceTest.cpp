/*
 * Checks the fan simulation service against a host whose clock, uptime and executable path are
 * fixed, so every reading can be compared exactly. Each test builds a service from a
 * SimulationModel, either the default or one with a few fields changed. It then drives the service
 * with updatePhysics steps or with fan, workload and power commands. Finally it reads back the
 * model, the fans, the sensors, a snapshot or the power picture. The expected numbers trace the
 * simulation's rules: the step is clamped, the automatic target follows the CPU, each fan ramps at
 * its own rate, temperatures settle by a fixed fraction per step, and power and battery figures
 * are derived from the workload.
 */
#include "core/simulation/FanSimulationService.h"

#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// A fixed time point on the clock; both the snapshot timestamp and the power reading's readAt are
// expected to equal it.
const TimePoint fixedNow = TimePoint{} + std::chrono::hours(480000);

SimulationHost fixedHost() {
    // The three host parts are the clock, the uptime source and the executable path. The uptime
    // 4321.5 comes back as health.uptimeSeconds, and the path comes back in the second top-app
    // entry.
    return {[] { return fixedNow; }, [] { return 4321.5; }, "/opt/ventoral/VentoralController"};
}

// With no argument, this builds the default model, whose two automatic fans and starting
// temperatures are pinned by the first test.
FanSimulationService make(SimulationModel model = {}) {
    return FanSimulationService(fixedHost(), std::move(model));
}

TEST(FanSimulationService, StartsWithTwoAutomaticFans) {
    auto sim = make();
    auto fans = sim.readFans();
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_EQ(fans[0],
              (FanInfo{0, "Left Fan (CPU)", 2150, 1250, 6500, 2150, FanMode::automatic, false}));
    EXPECT_EQ(fans[1],
              (FanInfo{1, "Right Fan (GPU)", 2200, 1250, 6500, 2200, FanMode::automatic, false}));
    auto model = sim.model();
    EXPECT_EQ(model.cpuTemp, 48.5);
    EXPECT_EQ(model.gpuTemp, 45.2);
    EXPECT_EQ(model.aneTemp, 41.8);
    EXPECT_EQ(model.thermalWorkload, 35.0);
    EXPECT_FALSE(model.lowPowerMode);
}

TEST(FanSimulationService, StepIsClamped) {
    // Each pair must advance the model identically.
    const std::pair<double, double> equivalent[] = {{10, 2},   {1e9, 2},   {0, 0.1},
                                                    {-3, 0.1}, {nan, 0.1}, {0.05, 0.1}};
    // Steps above 2 act as 2. Steps below 0.1, including zero, negative values and NaN, act as
    // 0.1. Each pair is run on two fresh services, so any difference in the model would come from
    // the step alone.
    for (auto [given, clamped] : equivalent) {
        auto a = make();
        auto b = make();
        a.updatePhysics(given);
        b.updatePhysics(clamped);
        EXPECT_EQ(a.model(), b.model()) << given;
    }
    auto a = make();
    auto b = make();
    a.updatePhysics(1.5);
    b.updatePhysics(2);
    // 1.5 lies inside the range, so it must not be clamped to 2.
    EXPECT_NE(a.model(), b.model());
}

TEST(FanSimulationService, AutomaticTargetFollowsTheCpuTemperature) {
    struct Case {
        double cpu;
        float target;
    };
    // The expected targets trace a straight line. A CPU at 40 °C or below gives the 1250 floor,
    // and 85 °C or above gives 5187.5. Each degree in between adds 87.5: for 62.5 °C that is 22.5
    // × 87.5 + 1250 = 3218.75. A NaN temperature takes the top value.
    const Case cases[] = {{40, 1250},     {20, 1250},       {85, 5187.5f},
                          {110, 5187.5f}, {62.5, 3218.75f}, {nan, 5187.5f}};
    for (auto c : cases) {
        SimulationModel model;
        model.cpuTemp = c.cpu;
        auto sim = make(model);
        sim.updatePhysics(1);
        EXPECT_FLOAT_EQ(sim.readFans()[0].targetRPM, c.target) << c.cpu;
    }
}

TEST(FanSimulationService, FansRampAtTheirOwnRates) {
    SimulationModel model;
    model.cpuTemp = 90;
    model.fans = {{0, "Up", 2150, 1250, 6500, 2150, FanMode::automatic, false},
                  {1, "Down", 5187.5f, 1250, 6500, 1250, FanMode::manual, true},
                  {2, "Near", 1300, 1250, 6500, 1250, FanMode::manual, true}};
    auto sim = make(model);
    sim.updatePhysics(1);
    auto fans = sim.readFans();
    // At 90 °C the automatic fan's target is 5187.5, and it climbs 650 RPM in one second, from
    // 2150 to 2800. The manual fan falls 420 RPM per second.
    EXPECT_FLOAT_EQ(fans[0].currentRPM, 2800);
    EXPECT_FLOAT_EQ(fans[1].currentRPM, 5187.5f - 420);
    EXPECT_FLOAT_EQ(fans[1].targetRPM, 1250);  // manual keeps its target
    EXPECT_FLOAT_EQ(fans[2].currentRPM, 1250); // within one step: lands on the target
    sim.updatePhysics(2);
    // Two more seconds bring the falling fan's total drop to 3 × 420, so the ramp scales with the
    // step.
    EXPECT_FLOAT_EQ(sim.readFans()[1].currentRPM, 5187.5f - 420 * 3);
}

TEST(FanSimulationService, FanCommands) {
    auto sim = make();
    // A commanded target is clamped into the fan's range, so 9000 becomes 6500 and 100 becomes
    // 1250. The command also makes the fan manual and forced.
    sim.setTargetRPM(0, 9000);
    EXPECT_EQ(sim.readFans()[0].targetRPM, 6500);
    EXPECT_EQ(sim.readFans()[0].mode, FanMode::manual);
    EXPECT_TRUE(sim.readFans()[0].isForced);
    sim.setTargetRPM(1, 100);
    EXPECT_EQ(sim.readFans()[1].targetRPM, 1250);

    auto before = sim.readFans();
    // Out-of-range indices, a NaN target and an infinite target are all ignored, and none of them
    // changes any fan.
    sim.setTargetRPM(-1, 3000);
    sim.setTargetRPM(2, 3000);
    sim.setTargetRPM(0, std::numeric_limits<float>::quiet_NaN());
    sim.setTargetRPM(0, std::numeric_limits<float>::infinity());
    sim.setFanMode(5, FanMode::automatic);
    EXPECT_EQ(sim.readFans(), before);

    sim.setFanMode(1, FanMode::automatic);
    EXPECT_EQ(sim.readFans()[1].mode, FanMode::automatic);
    EXPECT_FALSE(sim.readFans()[1].isForced);
    sim.setFanMode(1, FanMode::manual);
    EXPECT_TRUE(sim.readFans()[1].isForced);

    // This returns every fan to automatic and clears every forced flag.
    sim.resetAllToAuto();
    for (const auto& fan : sim.readFans()) {
        EXPECT_EQ(fan.mode, FanMode::automatic);
        EXPECT_FALSE(fan.isForced);
    }
}

TEST(FanSimulationService, WorkloadAndLowPowerMode) {
    auto sim = make();
    // Workload is clamped to [0, 75]. A NaN or infinite value leaves the stored value unchanged.
    // The cases share one service, so those two cases keep the 20 stored by the case before them.
    const std::pair<double, double> cases[] = {
        {100, 75}, {-5, 0}, {20, 20}, {nan, 20}, {std::numeric_limits<double>::infinity(), 20}};
    for (auto [given, stored] : cases) {
        sim.setThermalWorkload(given);
        EXPECT_EQ(sim.model().thermalWorkload, stored) << given;
    }
    sim.setLowPowerMode(true);
    EXPECT_TRUE(sim.model().lowPowerMode);
    EXPECT_TRUE(sim.readPowerAndBattery().battery.isLowPowerMode);
}

TEST(FanSimulationService, TemperaturesSettleTowardsTheEquilibrium) {
    struct Case {
        float rpm;
        double settle;
    };
    // At 0 RPM the CPU settles at 71; at full speed it settles 28 lower, at 43. After 200
    // two-second steps the remaining gap is below 1e-6. GPU and ANE settle 2.5 and 5 below the
    // CPU.
    for (auto c : {Case{6500, 43.0}, Case{0, 71.0}}) {
        SimulationModel model;
        model.fans = {{0, "A", c.rpm, c.rpm, 6500, c.rpm, FanMode::manual, true},
                      {1, "B", c.rpm, c.rpm, 6500, c.rpm, FanMode::manual, true}};
        auto sim = make(model);
        for (int i = 0; i < 200; ++i) {
            sim.updatePhysics(2);
        }
        auto settled = sim.model();
        EXPECT_NEAR(settled.cpuTemp, c.settle, 1e-6);
        EXPECT_NEAR(settled.gpuTemp, c.settle - 2.5, 1e-6);
        EXPECT_NEAR(settled.aneTemp, c.settle - 5.0, 1e-6);
    }
}

TEST(FanSimulationService, OneStepOfThermalInertia) {
    SimulationModel model;
    model.fans = {{0, "A", 6500, 1250, 6500, 6500, FanMode::manual, true}};
    auto sim = make(model);
    sim.updatePhysics(1);
    // eq = 35 + 36 - 28 = 43; k = 0.35
    auto m = sim.model();
    // A one-second step closes 35% of the gap. For the CPU that is 48.5 − 5.5 × 0.35 = 46.575. The
    // GPU and ANE equilibria sit 2.5 and 5 below the CPU's 43.
    EXPECT_DOUBLE_EQ(m.cpuTemp, 48.5 + (43 - 48.5) * 0.35);
    EXPECT_DOUBLE_EQ(m.gpuTemp, 45.2 + (40.5 - 45.2) * 0.35);
    EXPECT_DOUBLE_EQ(m.aneTemp, 41.8 + (38 - 41.8) * 0.35);
}

TEST(FanSimulationService, WithoutFansTemperaturesStayPut) {
    SimulationModel model;
    model.fans.clear();
    auto sim = make(model);
    sim.updatePhysics(2);
    // With no fans, a step leaves the whole model unchanged, not just the temperatures.
    EXPECT_EQ(sim.model(), model);
}

TEST(FanSimulationService, SensorListAndSnapshot) {
    auto sim = make();
    auto snapshot = sim.readSnapshot();
    EXPECT_EQ(snapshot.timestamp, fixedNow);
    EXPECT_EQ(snapshot.fans, sim.readFans());
    EXPECT_EQ(snapshot.sensors, sim.readSensors());
    // The three CPU sensors are offset from the model's cpuTemp by +1.2, +0.8 and −2.4. GPU and
    // ANE report the model's values directly.
    const std::vector<ThermalSensor> expected{
        {"sim_cpu_p0", "Simulated CPU P-Core 0", 48.5 + 1.2, SensorCategory::cpu},
        {"sim_cpu_p1", "Simulated CPU P-Core 1", 48.5 + 0.8, SensorCategory::cpu},
        {"sim_cpu_e0", "Simulated CPU E-Core Cluster", 48.5 - 2.4, SensorCategory::cpu},
        {"sim_gpu_cluster", "Simulated GPU Core Matrix", 45.2, SensorCategory::gpu},
        {"sim_ane", "Simulated Apple Neural Engine", 41.8, SensorCategory::ane},
        {"sim_batt", "Simulated Battery Gas Gauge", 31.5, SensorCategory::battery},
        {"sim_nand", "Simulated Apple Fabric SSD Controller", 34.2, SensorCategory::storage},
    };
    EXPECT_EQ(snapshot.sensors, expected);
    // The summary is the mean of the three CPU sensors: the offsets add to −0.4, so the mean is
    // 48.5 − 0.4 / 3.
    EXPECT_NEAR(snapshot.cpuTemperature(), 48.5 - 0.4 / 3, 1e-12);
}

TEST(FanSimulationService, PowerPicture) {
    SimulationModel model;
    model.thermalWorkload = 50;
    auto sim = make(model);
    auto reading = sim.readPowerAndBattery();
    // The SoC draw is workload × 0.48 plus an 8.5 W floor.
    const double soc = 50 * 0.48 + 8.5; // 32.5
    const double avg = (2150.0 + 2200.0) / 2;
    const auto& p = reading.power;
    // The fan term is the average fan speed as a fraction of 6500, times 3.8 W. It is added to the
    // SoC draw and the 4.2 W and 3.4 W terms.
    EXPECT_DOUBLE_EQ(*p.systemWatts, soc + (avg / 6500) * 3.8 + 4.2 + 3.4);
    EXPECT_DOUBLE_EQ(*p.adapterInputWatts, *p.systemWatts + 14.8 + 2.6);
    EXPECT_EQ(p.batteryVolts, 12.64);
    // This is 14.8 W divided by 12.64 V, the same 14.8 that is added to the adapter input.
    EXPECT_DOUBLE_EQ(*p.batteryAmps, 1.1708860759493671);
    EXPECT_EQ(p.displayWatts, 4.2);
    EXPECT_EQ(p.socPackageWatts, soc);
    EXPECT_EQ(p.usbOutputWatts, 2.6);
    EXPECT_EQ(p.usbPorts, (std::vector<USBPortPower>{{1, 2.6, "External NVMe SSD"}}));
    EXPECT_EQ(p.adapterRatedWatts, 96);
    EXPECT_EQ(p.chargingPortType, "USB-C");
    EXPECT_EQ(p.readAt, fixedNow);

    EXPECT_EQ(reading.battery,
              (BatteryStateSnapshot{true, 84, true, false, true, false, std::nullopt,
                                    BatteryChargeTimeState::estimated(38)}));
    const auto& h = reading.health;
    EXPECT_EQ(h.designCapacityMAh, 6075);
    EXPECT_EQ(h.maximumCapacityMAh, 5710);
    EXPECT_EQ(h.maximumCapacityPercent, 94.0);
    EXPECT_EQ(h.healthPercent, 93.99);
    EXPECT_EQ(h.cycleCount, 86);
    EXPECT_EQ(h.temperatureCelsius, 32.4);
    EXPECT_EQ(h.condition, BatteryCondition::normal);
    EXPECT_EQ(h.uptimeSeconds, 4321.5);

    ASSERT_EQ(reading.topApps.size(), 2u);
    // The workload entry's raw score is SoC × 0.55 = 17.875, and its text shows one decimal, "17.9
    // W".
    EXPECT_EQ(reading.topApps[0],
              (AppEnergyEntry{"/System/Applications/Utilities/Activity Monitor.app",
                              "Thermal Render Workload",
                              "/System/Applications/Utilities/Activity Monitor.app", "17.9 W",
                              soc * 0.55, AppEnergyBasis::cpuEnergy}));
    // The service's own entry has a fixed 0.4 W and carries the host's executable path.
    EXPECT_EQ(reading.topApps[1],
              (AppEnergyEntry{"/Applications/VentoralController.app", "Ventoral Controller (Sim)",
                              "/opt/ventoral/VentoralController", "0.4 W", 0.4,
                              AppEnergyBasis::cpuEnergy}));
}

TEST(FanSimulationService, WorkloadEntryNeverDropsBelowItsFloor) {
    SimulationModel model;
    model.thermalWorkload = 0;
    model.fans.clear();
    auto reading = make(model).readPowerAndBattery();
    // With no workload and no fans, only the 8.5 W floor remains of the SoC draw, and there is no
    // fan term.
    EXPECT_DOUBLE_EQ(*reading.power.systemWatts, 8.5 + 4.2 + 3.4);
    EXPECT_DOUBLE_EQ(reading.topApps[0].rawScore, 8.5 * 0.55);
    // 8.5 × 0.55 = 4.675 is shown as "4.7 W".
    EXPECT_EQ(reading.topApps[0].valueText, "4.7 W");
}

} // namespace
} // namespace ventoral

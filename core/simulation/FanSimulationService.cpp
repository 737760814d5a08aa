/*
 * Runs a small fan-and-temperature model behind one mutex, so readers and writers on different
 * threads always see a consistent state. Setters change fan modes, targets, workload and the
 * low-power flag. updatePhysics advances the model by one clamped time step: it moves each fan's
 * speed toward its target at a fixed ramp rate, then eases the three temperatures toward an
 * equilibrium set by workload and average fan speed. The read methods copy the model out and
 * derive sensors, power and battery figures from it on each call. The private *Unlocked helpers
 * expect the caller to already hold lock_.
 */
#include "core/simulation/FanSimulationService.h"

#include "core/common/Format.h"

#include <algorithm>
#include <cmath>

namespace ventoral {
namespace {

// Upper bound for thermalWorkload, enforced both at construction and in setThermalWorkload; at 75
// with the fans stopped, the equilibrium CPU temperature in updatePhysics is 75 + 36 = 111.
constexpr double maxWorkload = 75.0;
// Ramp rates in RPM per second; speeding up is faster than slowing down, so with dt = 1 a fan
// gains at most 650 RPM or loses at most 420 RPM per tick.
constexpr float spinUpPerSecond = 650.0f;
constexpr float spinDownPerSecond = 420.0f;
// Fraction of the gap to equilibrium closed per second of simulated time; because the step is
// capped at 2 s, the factor k is at most 0.7, so temperatures approach equilibrium without
// overshooting it.
constexpr double inertiaPerSecond = 0.35;

// Keeps the step within [0.1, 2.0] seconds, so every tick moves the model forward a little and a
// long pause cannot make it jump far: NaN becomes 0.1, negative, zero or tiny values are raised to
// 0.1, and positive infinity compares greater than 2.0 and becomes 2.0.
double clampedStep(double deltaTime) {
    if (std::isnan(deltaTime)) {
        return 0.1;
    }
    if (deltaTime > 2.0) {
        return 2.0;
    }
    return std::max(deltaTime, 0.1);
}

} // namespace

FanSimulationService::FanSimulationService(SimulationHost host, SimulationModel initial)
    : host_(std::move(host)), m_(std::move(initial)) {
    // A non-finite workload would poison every later temperature, so it falls back to 0; finite
    // values are clamped into [0, 75], the same range setThermalWorkload uses.
    m_.thermalWorkload =
        std::isfinite(m_.thermalWorkload) ? std::clamp(m_.thermalWorkload, 0.0, maxWorkload) : 0.0;
}

std::vector<FanInfo> FanSimulationService::readFans() const {
    std::lock_guard guard(lock_);
    return m_.fans;
}

std::vector<ThermalSensor> FanSimulationService::readSensors() const {
    std::lock_guard guard(lock_);
    return buildSensorsUnlocked();
}

TelemetrySnapshot FanSimulationService::readSnapshot() const {
    std::lock_guard guard(lock_);
    // Fans, sensors and timestamp are taken under one hold of the lock, so a snapshot never mixes
    // states from before and after an updatePhysics tick.
    return TelemetrySnapshot{m_.fans, buildSensorsUnlocked(), host_.now()};
}

// Caller must hold lock_. The three CPU sensors are fixed offsets from the single modelled cpuTemp
// (cpuTemp 50 gives 51.2, 50.8 and 47.6); the battery and storage readings are constants that do
// not follow the model.
std::vector<ThermalSensor> FanSimulationService::buildSensorsUnlocked() const {
    return {
        {"sim_cpu_p0", "Simulated CPU P-Core 0", m_.cpuTemp + 1.2, SensorCategory::cpu},
        {"sim_cpu_p1", "Simulated CPU P-Core 1", m_.cpuTemp + 0.8, SensorCategory::cpu},
        {"sim_cpu_e0", "Simulated CPU E-Core Cluster", m_.cpuTemp - 2.4, SensorCategory::cpu},
        {"sim_gpu_cluster", "Simulated GPU Core Matrix", m_.gpuTemp, SensorCategory::gpu},
        {"sim_ane", "Simulated Apple Neural Engine", m_.aneTemp, SensorCategory::ane},
        {"sim_batt", "Simulated Battery Gas Gauge", 31.5, SensorCategory::battery},
        {"sim_nand", "Simulated Apple Fabric SSD Controller", 34.2, SensorCategory::storage},
    };
}

// Caller must hold lock_. Returns nullptr for any index outside the fan list, negative ones
// included; the pointer is valid only while the lock is held and the fan vector is unchanged.
FanInfo* FanSimulationService::fanUnlocked(std::int64_t fanIndex) {
    if (fanIndex < 0 || fanIndex >= static_cast<std::int64_t>(m_.fans.size())) {
        return nullptr;
    }
    return &m_.fans[static_cast<std::size_t>(fanIndex)];
}

void FanSimulationService::setTargetRPM(std::int64_t fanIndex, float rpm) {
    std::lock_guard guard(lock_);
    FanInfo* fan = fanUnlocked(fanIndex);
    if (!fan || !std::isfinite(rpm)) {
        return;
    }
    // The request is bounded to this fan's own limits. The fan is also switched to manual, because
    // in automatic mode the next updatePhysics would overwrite targetRPM from the temperature
    // curve.
    fan->targetRPM = clampSpeed(rpm, fan->minRPM, fan->maxRPM);
    fan->mode = FanMode::manual;
    fan->isForced = true;
}

void FanSimulationService::setFanMode(std::int64_t fanIndex, FanMode mode) {
    std::lock_guard guard(lock_);
    FanInfo* fan = fanUnlocked(fanIndex);
    if (!fan) {
        return;
    }
    fan->mode = mode;
    // isForced is true only for manual mode. Switching to manual keeps the targetRPM the automatic
    // curve last wrote, so the fan holds the speed it was heading for.
    fan->isForced = mode == FanMode::manual;
}

// Targets are left as they are; the next updatePhysics replaces them from the automatic curve.
void FanSimulationService::resetAllToAuto() {
    std::lock_guard guard(lock_);
    for (auto& fan : m_.fans) {
        fan.mode = FanMode::automatic;
        fan.isForced = false;
    }
}

void FanSimulationService::setThermalWorkload(double workload) {
    // Non-finite input is ignored rather than clamped, so the previous workload stays; the check
    // needs no state, so it runs before the lock is taken.
    if (!std::isfinite(workload)) {
        return;
    }
    std::lock_guard guard(lock_);
    m_.thermalWorkload = std::clamp(workload, 0.0, maxWorkload);
}

void FanSimulationService::setLowPowerMode(bool enabled) {
    std::lock_guard guard(lock_);
    m_.lowPowerMode = enabled;
}

void FanSimulationService::updatePhysics(double deltaTime) {
    std::lock_guard guard(lock_);
    const auto dt = static_cast<float>(clampedStep(deltaTime));

    for (auto& fan : m_.fans) {
        float target = fan.targetRPM;
        // Automatic fans map CPU temperature linearly onto at most 75% of their range, with t = 0
        // at 40 °C and t = 1 at 85 °C; cpuTemp 62.5 gives t = 0.5, so a 1250–6500 fan targets 1250
        // + 5250 × 0.5 × 0.75 = 3218.75 RPM.
        if (fan.mode == FanMode::automatic) {
            double t = (m_.cpuTemp - 40.0) / 45.0;
            // A NaN temperature counts as the hottest case and drives automatic fans to their
            // highest automatic target.
            t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
            target = fan.minRPM + (fan.maxRPM - fan.minRPM) * static_cast<float>(t) * 0.75f;
            fan.targetRPM = target;
        }
        // Moves currentRPM toward the target by at most one ramp step and snaps to the target once
        // it is within reach, so it never overshoots; with current 2150, target 3218.75 and dt 1,
        // diff is 1068.75 > 650, so current becomes 2800.
        float diff = target - fan.currentRPM;
        float step = diff > 0 ? spinUpPerSecond * dt : spinDownPerSecond * dt;
        if (std::fabs(diff) <= step) {
            fan.currentRPM = target;
        } else {
            fan.currentRPM += diff > 0 ? step : -step;
        }
    }

    // With no fans there is no average speed to cool with, so the temperatures are left unchanged.
    if (m_.fans.empty()) {
        return;
    }
    float sum = 0;
    for (const auto& fan : m_.fans) {
        sum += fan.currentRPM;
    }
    float avg = sum / static_cast<float>(m_.fans.size());
    // The average speed of all fans is taken as a fraction of the first fan's maximum, with the
    // maximum floored at 1 so the division never has a zero divisor.
    float ratio = avg / std::max(m_.fans.front().maxRPM, 1.0f);
    // The CPU equilibrium is workload plus 36, minus up to 28 at full fan speed; GPU and ANE
    // settle 2.5 and 5 below it. Workload 35 with ratio 0.5 gives eq = 35 + 36 − 14 = 57.
    double eq = m_.thermalWorkload + 36.0 - 28.0 * static_cast<double>(ratio);
    double k = static_cast<double>(dt) * inertiaPerSecond;
    // Each temperature closes the fraction k of its gap per tick; with dt 1, k = 0.35, so cpuTemp
    // 48.5 heading for 57 becomes 48.5 + 8.5 × 0.35 = 51.475.
    m_.cpuTemp += (eq - m_.cpuTemp) * k;
    m_.gpuTemp += ((eq - 2.5) - m_.gpuTemp) * k;
    m_.aneTemp += ((eq - 5.0) - m_.aneTemp) * k;
}

SimulatedPowerAndBattery FanSimulationService::readPowerAndBattery() const {
    std::lock_guard guard(lock_);
    // Average current fan speed, or 0 with no fans, which feeds the system power figure.
    double avg = 0;
    if (!m_.fans.empty()) {
        for (const auto& fan : m_.fans) {
            avg += static_cast<double>(fan.currentRPM);
        }
        avg /= static_cast<double>(m_.fans.size());
    }
    // SoC package power grows linearly with workload; workload 35 gives 35 × 0.48 + 8.5 = 25.3 W.
    const double soc = m_.thermalWorkload * 0.48 + 8.5;

    PowerTelemetrySnapshot power;
    // System power adds the SoC figure, up to 3.8 W of fan power scaled by speed against 6500 RPM,
    // 4.2 W for the display and 3.4 W of further fixed load; adapter input then adds the 14.8 W
    // battery charge and the 2.6 W USB output.
    power.systemWatts = soc + (avg / 6500.0) * 3.8 + 4.2 + 3.4;
    power.adapterInputWatts = *power.systemWatts + 14.8 + 2.6;
    power.batteryVolts = 12.64;
    power.batteryAmps = 14.8 / 12.64;
    power.displayWatts = 4.2;
    power.socPackageWatts = soc;
    power.usbOutputWatts = 2.6;
    power.usbPorts = {USBPortPower{1, 2.6, "External NVMe SSD"}};
    power.adapterRatedWatts = 96;
    power.chargingPortType = "USB-C"; // a laptop charging here most likely does so through USB-C
    power.readAt = host_.now();

    BatteryStateSnapshot battery(true, 84, true, false, true, m_.lowPowerMode, std::nullopt,
                                 BatteryChargeTimeState::estimated(38));

    BatteryHealthSnapshot health;
    health.designCapacityMAh = 6075;
    health.maximumCapacityMAh = 5710;
    health.maximumCapacityPercent = 94.0;
    health.healthPercent = 93.99;
    health.cycleCount = 86;
    health.temperatureCelsius = 32.4;
    health.condition = BatteryCondition::normal;
    health.uptimeSeconds = host_.uptimeSeconds();

    // The workload entry draws 55% of SoC power, at least 1.2 W (25.3 W gives "13.9 W");
    // stable_sort orders by rawScore descending and keeps entries with equal scores in their given
    // order.
    const double workload = std::max(soc * 0.55, 1.2);
    std::vector<AppEnergyEntry> topApps{
        {"/Applications/VentoralController.app", "Ventoral Controller (Sim)", host_.ownBundlePath,
         "0.4 W", 0.4, AppEnergyBasis::cpuEnergy},
        {"/System/Applications/Utilities/Activity Monitor.app", "Thermal Render Workload",
         "/System/Applications/Utilities/Activity Monitor.app", cformat("%.1f W", workload),
         workload, AppEnergyBasis::cpuEnergy},
    };
    std::stable_sort(topApps.begin(), topApps.end(),
                     [](const auto& a, const auto& b) { return a.rawScore > b.rawScore; });

    return {battery, power, health, topApps};
}

SimulationModel FanSimulationService::model() const {
    std::lock_guard guard(lock_);
    return m_;
}

} // namespace ventoral

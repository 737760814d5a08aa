// A full control pass on a large machine: 8 chips, 24 fans, 200 temperature channels, every
// listed fan on a curve of its own over the hottest of 4 channels.
#include "bench/PlainLoop.h"
#include "core/control/FanController.h"
#include "core/smc/SMCService.h"
#include "platform/hwmon/HwmonSmcTransport.h"
#include "platform/hwmon/HwmonThermalChannelSource.h"
#include "platform/sysfs/SysfsFiles.h"
#include "tests/support/SysfsFixture.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <unistd.h>

namespace ventoral {
namespace {

constexpr int chips = 8;
constexpr int fansPerChip = 3;
constexpr int temperaturesPerChip = 25;

// Builds the hwmon folders in a fixture, an `SMCService` reading them, and a custom curve assigned
// to each fan the service lists.
struct LargeMachine {
    LargeMachine() {
        for (int chip = 0; chip < chips; ++chip) {
            testing::Attributes attributes;
            for (int n = 1; n <= fansPerChip; ++n) {
                const std::string i = std::to_string(n);
                // Fans 1 to 3 on each chip report 910, 920 and 930.
                attributes["fan" + i + "_input"] = std::to_string(900 + 10 * n);
                attributes["pwm" + i] = "120";
                attributes["pwm" + i + "_enable"] = "5";
            }
            for (int n = 1; n <= temperaturesPerChip; ++n) {
                // Values rise 500 per channel and 1000 per chip: chip 0 channel 1 gives 30500,
                // chip 7 channel 25 gives 49500.
                attributes["temp" + std::to_string(n) + "_input"] =
                    std::to_string(30000 + 500 * n + 1000 * chip);
            }
            fixture.hwmon(chip, "platform/nct6775." + std::to_string(656 + chip), "nct6798",
                          attributes);
        }
        smc = std::make_unique<SMCService>(
            std::make_unique<HwmonSmcTransport>(fixture.root(),
                                                FanControlMemory::folderFor(fixture.root())),
            std::make_shared<HwmonThermalChannelSource>(fixture.root()));
        FanKeys keys;
        // The fan keys map each listed fan's index to its identity, as the controller and the
        // preset assignments address it.
        for (const FanLimitsInfo& fan : smc->fanLimits()) {
            keys[fan.index] = fan.identity;
        }
        controller.setFanKeys(keys);
        const auto sensors = smc->readThermalSensors(false);
        // Each fan its own curve, over 4 channels of its own.
        for (const auto& [index, key] : keys) {
            CustomCurvePreset curve(Uuid::random(), "Fan " + std::to_string(index),
                                    TargetSensorBinding::cpuAverage,
                                    {{Uuid::random(), 30, 10}, {Uuid::random(), 80, 100}}, true);
            for (std::size_t c = 0; c < 4; ++c) {
                const auto& sensor =
                    sensors[(static_cast<std::size_t>(index) * 4 + c) % sensors.size()];
                curve.source.channels.push_back({sensor.id, sensor.name});
            }
            curve.hysteresis = 2;
            curve.rampUp = 10;
            presets.savePreset(curve);
            presets.setFanAssignment(key,
                                     FanAssignment{ActivePresetSelection::custom(curve.id), 0});
        }
    }
    // One pass: every fan and every channel read, every fan's command decided.
    void pass() {
        // Fans and every channel are read afresh on each pass, so the timing includes all of their
        // file reads.
        TelemetrySnapshot snapshot{smc->readFans(), smc->readThermalSensors(false),
                                   std::chrono::system_clock::now()};
        benchmark::DoNotOptimize(
            controller.decide(snapshot.fans, snapshot, manual, selection).commands.size());
    }

    testing::SysfsFixture fixture;
    std::unique_ptr<SMCService> smc;
    FanPresetManager presets{std::make_shared<InMemoryDefaultsStore>()};
    FanController controller{presets};
    ManualRPMMap manual;
    ActivePresetSelection selection = ActivePresetSelection::builtin(BuiltinPresetType::balanced);
};

// The counter records the files opened while it is alive, keyed by path, so only this one pass's
// opens are returned.
std::map<std::string, int> filesOfAPass(LargeMachine& machine) {
    sysfs::OpenCounter counter;
    machine.pass();
    return counter.opens();
}

// The pass and a plain loop over the files it opens, in turns; "ratio" is the pass's time over
// the loop's.
void ManyFansPassOverPlainLoop(benchmark::State& state) {
    LargeMachine machine;
    // A pass runs first, so the files counted are those of a later pass like the timed ones.
    machine.pass();
    PlainLoop loop(filesOfAPass(machine));
    using Clock = std::chrono::steady_clock;
    Clock::duration pass{}, plain{};
    for (auto _ : state) {
        const auto start = Clock::now();
        machine.pass();
        const auto afterPass = Clock::now();
        loop.run();
        // Each half is timed on its own clock readings, so the loop's time never lands in the
        // pass's total.
        pass += afterPass - start;
        plain += Clock::now() - afterPass;
    }
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // For example, 300 ms of passes over 100 ms of plain loops gives a ratio of 3.
    state.counters["ratio"] = seconds(pass) / seconds(plain);
    // The number of distinct paths opened, since the loop holds one entry per path.
    state.counters["files"] = static_cast<double>(loop.size());
    state.counters["fans"] = static_cast<double>(machine.smc->readFans().size());
    state.counters["channels"] = static_cast<double>(machine.smc->readThermalSensors(false).size());
}
BENCHMARK(ManyFansPassOverPlainLoop)->Unit(benchmark::kMicrosecond);

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    // statm's second field counts resident pages; with 4096-byte pages each counts as 4 KiB.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// What 10,000 passes leave behind, after a thousand to settle.
void ManyFansMemoryOverTenThousandPasses(benchmark::State& state) {
    LargeMachine machine;
    // These passes let the process's memory settle before the measurement starts.
    for (int i = 0; i < 1000; ++i) {
        machine.pass();
    }
    long growth = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        for (int i = 0; i < 10000; ++i) {
            machine.pass();
        }
        // With `Iterations(1)` the body runs once, so this is the growth over exactly 10,000
        // passes.
        growth = residentKiB() - before;
    }
    state.counters["growthKiB"] = static_cast<double>(growth);
}
BENCHMARK(ManyFansMemoryOverTenThousandPasses)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace ventoral

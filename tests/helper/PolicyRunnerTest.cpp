// The system policy at work on a desktop fixture: it runs the fans no client holds, gives way to
// clients and takes their fans back, waits for sensors after a resume, and steps aside for the
// watchdog until the CPU has cooled.
#include "helper/policy/PolicyRunner.h"

#include "helper/policy/MachineReadings.h"
#include "platform/hwmon/HwmonSmcTransport.h"
#include "tests/support/SysfsFixture.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace ventoral {
namespace {

using namespace std::chrono_literals;
using testing::SysfsFixture;

// The paths are relative to the fixture root: the nct6775 board's hwmon folder, and one CPU
// temperature channel.
const std::string board = "devices/platform/nct6775.656/hwmon/hwmon2/";
const std::string cpuFile = "devices/pci0000:00/0000:00:18.3/hwmon/hwmon0/temp1_input";

// A document that does not parse fails the test but still yields a default policy, so the test can
// go on.
SystemPolicy policyOf(const std::string& document) {
    PolicyReading reading = readSystemPolicy(document);
    EXPECT_TRUE(reading.policy) << document;
    return reading.policy.value_or(SystemPolicy{});
}

const std::string balanced = R"j({"activePreset":{"builtin":{"_0":"Balanced"}}})j";
const std::string max = R"j({"activePreset":{"builtin":{"_0":"Max (Full Blast)"}}})j";

// The runner holds references to smc, custody, hold, the readings and log. Because it is declared
// last, it is destroyed first, while all of them still exist.
struct Desktop {
    SysfsFixture fixture;
    std::unique_ptr<DirectSMCOperator> smc;
    FanCustody custody;
    ThermalHold hold{""};
    std::ostringstream log;
    std::unique_ptr<MachineReadings> readings;
    std::unique_ptr<PolicyRunner> runner;
    // The clock is fake: it starts at zero and moves only through pass().
    PolicyRunner::Clock::time_point now{};

    Desktop() {
        testing::nct6775Desktop(fixture);
        smc = std::make_unique<DirectSMCOperator>(std::make_unique<HwmonSmcTransport>(
            fixture.root(), FanControlMemory::folderFor(fixture.root())));
        readings = std::make_unique<MachineReadings>(*smc, fixture.root());
        runner = std::make_unique<PolicyRunner>(*smc, custody, hold, readings->readings(), log);
    }
    // Both of the CPU's channels.
    void cpu(const std::string& millidegrees) {
        fixture.write(cpuFile, millidegrees);
        fixture.write(board + "temp2_input", millidegrees);
    }
    // What the guardian does before sleep.
    void sleep() {
        runner->suspend();
        std::vector<std::int64_t> held;
        for (const auto& [holder, its] : custody.releaseAll()) {
            held.insert(held.end(), its.begin(), its.end());
        }
        smc->handBackFans(held, true);
    }
    void pass(std::chrono::seconds later = 1s) {
        now += later;
        runner->pass(now);
    }
    std::vector<std::string> fans() { return testing::nct6775DesktopFans(fixture); }
    // Each fan reads as "mode/duty", so "1/255" gives 255. This assumes a single-digit mode.
    int duty(int fan) { return std::stoi(fans()[fan].substr(2)); }
};

// These are the fixture's starting mode and duty for fans 0 to 3. Seeing them again means the fans
// were handed back exactly as found.
const std::vector<std::string> asFound{"2/80", "5/91", "5/92", "5/93"};

TEST(PolicyRunner, RunsEveryFanByTheCPUAndGivesThemBackExactly) {
    Desktop desk;
    desk.pass();
    // Passes with no policy leave every fan untouched.
    EXPECT_EQ(desk.fans(), asFound); // no policy: nothing is touched

    desk.runner->install(policyOf(balanced));
    desk.pass();
    for (const std::string& fan : desk.fans()) {
        // Under the policy, every fan is in mode 1.
        EXPECT_EQ(fan.substr(0, 2), "1/") << fan;
    }
    const int cool = desk.duty(1);
    // At 70 °C, Balanced must give fan 1 a higher duty than at the fixture's starting temperature.
    desk.cpu("70000");
    desk.pass();
    EXPECT_GT(desk.duty(1), cool);

    const PolicyStatus status = desk.runner->status();
    EXPECT_TRUE(status.inEffect);
    EXPECT_EQ(status.preset, "Balanced");
    ASSERT_EQ(status.fans.size(), 4u);
    for (const PolicyFanStatus& fan : status.fans) {
        EXPECT_EQ(fan.source, FanSource::policy) << fan.index;
        EXPECT_EQ(fan.preset, "Balanced");
        EXPECT_TRUE(fan.targetRPM) << fan.index;
    }

    // Removing the policy hands the fans back at once, without waiting for a pass.
    desk.runner->install(std::nullopt);
    EXPECT_EQ(desk.fans(), asFound);
    EXPECT_FALSE(desk.custody.anyManual());
    EXPECT_FALSE(desk.runner->status().inEffect);
}

TEST(PolicyRunner, AClientComesFirstAndItsFansComeBackToThePolicy) {
    Desktop desk;
    desk.runner->install(policyOf(max));
    desk.pass();
    EXPECT_EQ(desk.duty(2), 255);

    // What HelperRequests does for a client's write.
    desk.custody.noteManual(2, ":1.7");
    ASSERT_TRUE(desk.smc->setFanRPM(2, 0));
    const int clients = desk.duty(2);
    desk.pass();
    EXPECT_EQ(desk.duty(2), clients);
    EXPECT_EQ(desk.runner->status().fans[2].source, FanSource::client);

    // It leaves: the fan stays manual, under the policy.
    const auto held = desk.custody.release(":1.7");
    // keep returns the fans the policy takes over from the leaving client, and records the policy
    // as their holder.
    EXPECT_EQ(desk.runner->keep(held, ":1.7"), std::vector<std::int64_t>{2});
    EXPECT_EQ(desk.custody.holder(2), FanCustody::systemPolicy);
    desk.pass();
    EXPECT_EQ(desk.duty(2), 255);

    // Another client's fan is not the leaving one's to give.
    desk.custody.noteManual(3, ":1.8");
    // Fan 3 is held by another client, so it is not handed over and its holder is unchanged.
    EXPECT_TRUE(desk.runner->keep({3}, ":1.7").empty());
    EXPECT_EQ(desk.custody.holder(3), ":1.8");

    desk.runner->install(std::nullopt);
    // With no policy installed, keep takes nothing.
    EXPECT_TRUE(desk.runner->keep({1}, ":1.8").empty()); // nothing to keep it for
}

TEST(PolicyRunner, AfterAResumeMissingOrAbsurdReadingsWaitForTheSensors) {
    // The cases are a missing CPU file, a 0 reading and a 255 °C reading. After a resume, all
    // three must leave the fans with the firmware until resumeGrace has passed.
    for (const char* reading : {"", "0", "255000"}) {
        Desktop desk;
        desk.runner->install(policyOf(balanced));
        desk.pass();
        desk.sleep();
        desk.pass();
        EXPECT_EQ(desk.fans(), asFound) << "asleep";

        // An empty string means the file is removed rather than written.
        if (*reading) {
            desk.fixture.write(cpuFile, reading);
        } else {
            desk.fixture.remove(cpuFile);
        }
        desk.runner->resume(desk.now);
        desk.pass(3s);
        EXPECT_EQ(desk.fans(), asFound) << reading;
        EXPECT_TRUE(desk.runner->status().fans[1].source == FanSource::firmware);
        // The sensors are trusted again after the grace: whatever they say is acted on.
        desk.pass(PolicyRunner::resumeGrace);
        EXPECT_EQ(desk.fans()[1].substr(0, 2), "1/") << reading;
    }
    Desktop desk;
    desk.runner->install(policyOf(balanced));
    desk.pass();
    desk.sleep();
    desk.runner->resume(desk.now);
    // When the readings are sane at resume, the fans are taken on the first pass.
    desk.pass(); // sensors back at once need no waiting
    EXPECT_EQ(desk.fans()[1].substr(0, 2), "1/");
}

TEST(PolicyRunner, AFanTheBackstopHoldsGoesBackUntilTheCPUHasCooled) {
    Desktop desk;
    int changes = 0;
    // custodyChanged fires once when the policy takes the fans, and again when the backstop's hold
    // gives fan 1 back.
    desk.runner->custodyChanged = [&] { ++changes; };
    desk.runner->install(policyOf(max)); // full speed: the watchdog has nothing to add
    desk.pass();
    EXPECT_EQ(desk.duty(1), 255);
    EXPECT_EQ(changes, 1); // the sleep delay follows the policy's fans
    desk.cpu("97000");
    // At 97 °C with fan 1 held, only fan 1 returns to the firmware, and fan 2 stays at full.
    desk.hold.hold({1});
    desk.pass();
    EXPECT_EQ(desk.fans()[1], asFound[1]);
    EXPECT_EQ(desk.duty(2), 255);
    EXPECT_EQ(changes, 2);
    desk.pass();
    EXPECT_EQ(desk.fans()[1], asFound[1]) << "not taken again while hot";
    // 80 °C counts as cooled, so fan 1 is taken again. At 90 °C it is not, as in the backstop test
    // below.
    desk.cpu("80000");
    desk.pass();
    EXPECT_EQ(desk.duty(1), 255);
}

TEST(PolicyRunner, TheWatchdogHandsBackUntilTheCPUHasCooled) {
    Desktop desk;
    desk.runner->install(policyOf(balanced));
    desk.pass();
    // At 96 °C the watchdog trips: every fan goes back and pausedBecause names the temperature.
    desk.cpu("96000");
    desk.pass();
    EXPECT_EQ(desk.fans(), asFound);
    EXPECT_EQ(desk.runner->status().pausedBecause.rfind("Thermal Watchdog: CPU hit 96.0", 0), 0u)
        << desk.runner->status().pausedBecause;
    desk.cpu("90000");
    desk.pass();
    EXPECT_EQ(desk.fans(), asFound);
    // A new policy does not end the trip: the CPU has not cooled yet.
    desk.runner->install(policyOf(max));
    desk.pass();
    EXPECT_EQ(desk.fans(), asFound);
    desk.cpu("80000");
    desk.pass();
    EXPECT_EQ(desk.fans()[1].substr(0, 2), "1/");
    EXPECT_EQ(desk.runner->status().pausedBecause, "");
    EXPECT_NE(desk.log.str().find("the CPU has cooled"), std::string::npos) << desk.log.str();
}

namespace health {

const std::string gpu = "devices/pci0000:00/0000:00:01.1/0000:03:00.0/hwmon/hwmon1/";
const std::string nvme = "devices/pci0000:00/0000:00:02.1/0000:04:00.0/nvme/nvme0/hwmon/hwmon3/";

// Every fan by one curve, flat at `percent` of the range, following `channels` (none: the CPU).
SystemPolicy flatCurve(double percent, std::vector<CurveChannel> channels = {}) {
    CustomCurvePreset curve(*Uuid::parse("7D2B0C51-6F0E-4C59-9E3B-2B2F3A2C4D10"), "Case",
                            TargetSensorBinding::cpuAverage,
                            {{Uuid::random(), 20, percent}, {Uuid::random(), 105, percent}}, true);
    curve.source.channels = std::move(channels);
    SystemPolicy policy;
    policy.customPresets = {curve};
    policy.activePreset = ActivePresetSelection::custom(curve.id);
    return policy;
}

// Counts occurrences of `text` anywhere in the log, not lines. The search resumes one character
// past each match.
std::size_t lines(const std::ostringstream& log, const std::string& text) {
    const std::string all = log.str();
    std::size_t count = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
        ++count;
    }
    return count;
}

TEST(PolicyRunnerHealth, AStalledFanRunsAtFullThenFailsAndGoesBackWhileItsCurveMatesSpeedUp) {
    Desktop desk;
    // A tachometer reading of 0 on fan 2, while it is driven, marks it as stalled.
    desk.fixture.write(board + "fan2_input", "0");
    desk.runner->install(flatCurve(60));
    desk.pass();
    const int atSixty = desk.duty(1);
    int stalledAfter = 0;
    // Passes run until the stall alert is logged, at most 20, and the stall must be caught within
    // 6.
    while (lines(desk.log, "alert fan_stalled") == 0 && stalledAfter < 20) {
        desk.pass();
        ++stalledAfter;
    }
    EXPECT_LE(stalledAfter, 6) << desk.log.str();
    // The stalled fan is driven at full speed to check it, while its curve mates 1 and 3 rise
    // above the curve's 60%.
    EXPECT_EQ(desk.duty(2), 255); // checked at full
    EXPECT_GT(desk.duty(1), atSixty);
    EXPECT_GT(desk.duty(3), atSixty);
    PolicyStatus status = desk.runner->status();
    EXPECT_TRUE(status.fans[2].stalled);
    EXPECT_FALSE(status.fans[1].stalled);
    ASSERT_EQ(status.alerts.size(), 1u);
    EXPECT_EQ(status.alerts[0].kind, AlertKind::fanStalled);

    // Five more passes turn the stall into a failure. The failure is logged once, fan 2 is handed
    // back and it has no holder.
    for (int i = 0; i < 5; ++i) {
        desk.pass();
    }
    EXPECT_EQ(lines(desk.log, "alert fan_failed: "), 1u) << desk.log.str();
    EXPECT_EQ(lines(desk.log, "handed fan 2 back: it has failed"), 1u);
    EXPECT_EQ(desk.fans()[2], asFound[2]); // as the firmware had it
    EXPECT_EQ(desk.custody.holder(2), std::nullopt);
    desk.pass();
    desk.pass();
    EXPECT_EQ(desk.fans()[2], asFound[2]); // and left there
    EXPECT_GT(desk.duty(1), atSixty);
    status = desk.runner->status();
    EXPECT_EQ(status.alerts.size(), 1u);
    EXPECT_EQ(status.alerts[0].kind, AlertKind::fanFailed);
    // The stall is counted once, even though the active alert is now fan_failed.
    EXPECT_EQ(desk.runner->alertsRaised(AlertKind::fanStalled), 1u);

    // It turns under the firmware: still left there (its manual mode may be what is broken)
    // until an administrator reads the policy again.
    desk.fixture.write(board + "fan2_input", "1000");
    // Fan 2 turning again under the firmware does not bring it back. Only installing the policy
    // again clears the failure, logged as fan_failed cleared alone.
    desk.pass();
    desk.pass();
    EXPECT_EQ(desk.fans()[2], asFound[2]);
    desk.runner->install(flatCurve(60));
    desk.pass();
    EXPECT_EQ(lines(desk.log, "alert fan_failed cleared"), 1u);
    EXPECT_EQ(lines(desk.log, "alert fan_stalled cleared"), 0u); // said as its failure
    EXPECT_EQ(desk.fans()[2].substr(0, 2), "1/");
    EXPECT_TRUE(desk.runner->status().alerts.empty());
}

TEST(PolicyRunnerHealth, AFanTheBackstopHoldsIsTheFirmwaresAndNotJudged) {
    Desktop desk;
    desk.fixture.write(board + "fan2_input", "0");
    // At 90 °C the CPU has not cooled since the backstop, so the held fan stays with the firmware
    // and its 0 RPM raises no alert.
    desk.cpu("90000"); // not cooled since the backstop, short of the watchdog's trip
    desk.hold.hold({2});
    desk.runner->install(flatCurve(60));
    for (int i = 0; i < 20; ++i) {
        desk.pass();
    }
    EXPECT_EQ(desk.fans()[2], asFound[2]);
    EXPECT_EQ(lines(desk.log, "alert"), 0u) << desk.log.str();
}

TEST(PolicyRunnerHealth, AFanBeingCalibratedIsTheCalibrationsToStop) {
    Desktop desk;
    desk.fixture.write(board + "fan2_input", "0");
    desk.runner->install(flatCurve(60));
    for (int i = 0; i < 20; ++i) {
        desk.now += 1s;
        // The second argument names fan 2 as being calibrated, so it is neither judged nor driven
        // to full.
        desk.runner->pass(desk.now, 2);
    }
    EXPECT_EQ(lines(desk.log, "alert"), 0u) << desk.log.str();
    EXPECT_NE(desk.duty(2), 255);
}

TEST(PolicyRunnerHealth, AVanishedCurveSensorSendsItsFansToFullAndIsNamedOnce) {
    Desktop desk;
    std::string composite;
    // The curve follows the NVMe Composite channel, found by name, and not the CPU.
    for (const ThermalSensor& sensor : desk.readings->readings().snapshot().sensors) {
        if (sensor.name.starts_with("nvme Composite")) {
            composite = sensor.id;
        }
    }
    ASSERT_FALSE(composite.empty());
    desk.runner->install(flatCurve(40, {{composite, "nvme Composite"}}));
    desk.pass();
    EXPECT_LT(desk.duty(1), 255);
    // The sensor vanishing sends the curve's fans to 255 within two passes, with one alert line.
    // Its return lowers them again and logs the clear once.
    desk.fixture.remove(nvme + "temp1_input");
    desk.pass();
    desk.pass();
    EXPECT_EQ(desk.duty(1), 255);
    EXPECT_EQ(lines(desk.log, "alert sensor_lost: No reading from nvme Composite: the fans "
                              "following \"Case\" run at full speed until it returns."),
              1u)
        << desk.log.str();
    EXPECT_EQ(desk.runner->status().alerts.size(), 1u);
    desk.fixture.write(nvme + "temp1_input", "38850");
    desk.pass();
    EXPECT_LT(desk.duty(1), 255);
    EXPECT_EQ(lines(desk.log, "alert sensor_lost cleared: nvme Composite"), 1u);
}

TEST(PolicyRunnerHealth, ADriveAboveItsThresholdIsJournaledUntilItCoolsBelowItsClearPoint) {
    Desktop desk;
    SystemPolicy policy = policyOf(balanced);
    const std::string composite = "/devices/pci0000:00/0000:00:02.1/0000:04:00.0:nvme:temp1";
    // Each alert gives a channel, a threshold of 70 °C and a clear point of 65 °C. Traced through
    // the steps: 60 gives none, 71 raises, 66 holds, 64 clears, 69 stays clear, and 70.5 raises
    // again. That makes two raises and one clear.
    policy.temperatureAlerts = {{composite, 70, 65}};
    desk.runner->install(policy);
    const std::pair<const char*, std::size_t> steps[] = {{"60000", 0}, {"71000", 1}, {"66000", 1},
                                                         {"64000", 0}, {"69000", 0}, {"70500", 1}};
    for (const auto& [millidegrees, inForce] : steps) {
        desk.fixture.write(nvme + "temp1_input", millidegrees);
        desk.pass();
        EXPECT_EQ(desk.runner->alerts().size(), inForce) << millidegrees;
    }
    // One line as it rises, none while it cools, one as it clears.
    EXPECT_EQ(lines(desk.log, "alert temperature: "), 2u) << desk.log.str();
    EXPECT_EQ(lines(desk.log, "alert temperature: nvme Composite SSD reached 71.0"), 1u);
    EXPECT_EQ(lines(desk.log, "alert temperature cleared: nvme Composite SSD"), 1u);
    EXPECT_EQ(desk.runner->alertsRaised(AlertKind::temperature), 2u);
}

// Ten minutes of a machine whose fans follow their duty with noise, the CPU warming and cooling.
TEST(PolicyRunnerHealth, AHealthyMachineRaisesNothingInTenMinutes) {
    Desktop desk;
    desk.runner->install(policyOf(balanced));
    // The fixed seed makes the noise, and so the test, repeat exactly.
    std::mt19937 noise(41);
    std::uniform_int_distribution<int> jitter(-80, 80);
    for (int second = 0; second < 600; ++second) {
        // The CPU alternates between 45 °C and 75 °C every 60 seconds.
        desk.cpu(std::to_string(45000 + 30000 * ((second / 60) % 2)));
        desk.pass();
        for (int fan = 1; fan <= 3; ++fan) {
            // Board fans read 400 + 20 × duty RPM, ±80. The GPU fan reads its target ±80, floored
            // at 0.
            const int rpm = 400 + desk.duty(fan) * 20 + jitter(noise);
            desk.fixture.write(board + "fan" + std::to_string(fan) + "_input", std::to_string(rpm));
        }
        const int target = std::stoi(desk.fixture.read(gpu + "fan1_target"));
        desk.fixture.write(gpu + "fan1_input", std::to_string(std::max(0, target + jitter(noise))));
    }
    EXPECT_EQ(lines(desk.log, "alert"), 0u) << desk.log.str();
    for (AlertKind kind : allAlertKinds) {
        EXPECT_EQ(desk.runner->alertsRaised(kind), 0u);
    }
}

} // namespace health
} // namespace
} // namespace ventoral

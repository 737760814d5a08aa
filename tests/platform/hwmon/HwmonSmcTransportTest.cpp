/*
 * Drives HwmonSmcTransport through fixture machines and checks what it reports and writes. It
 * covers fan lists and speeds, channel ids that survive renumbering, hand-back of fans it took,
 * error kinds, the fan limit, bad or vanishing files, rebound drivers, temperatures and power
 * readings. Machine pairs a SysfsFixture with a transport: it logs each write as a class-relative
 * path and its text, refuses writes named in refusals, and open() makes a new transport over the
 * same files, as a later process would. Other tests build an SMCService directly, with the memory
 * folder that FanControlMemory::folderFor derives from the root.
 */
#include "platform/hwmon/HwmonSmcTransport.h"

#include "core/smc/SMCService.h"
#include "platform/hwmon/HwmonInventory.h"
#include "platform/hwmon/HwmonThermalChannelSource.h"
#include "platform/sysfs/SysfsFiles.h"
#include "tests/platform/hwmon/HwmonMachine.h"
#include "tests/support/SysfsFixture.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

using testing::Machine;
using testing::SysfsFixture;

// Fans come in device order: the amdgpu fan first, then the three nct6775 fans, all four
// automatic.
TEST(HwmonFans, DesktopBoardReadsInDeviceOrder) {
    Machine m(testing::nct6775Desktop);
    auto fans = m->readFans();
    ASSERT_EQ(fans.size(), 4u);
    EXPECT_EQ(fans[0].name, "GPU Fan (amdgpu)");
    EXPECT_EQ(fans[0].currentRPM, 1100);
    EXPECT_EQ(fans[0].minRPM, 0);
    EXPECT_EQ(fans[0].maxRPM, 3300);
    // 80 / 255 of 3300 is about 1035.3 RPM.
    EXPECT_FLOAT_EQ(fans[0].targetRPM, 80.0f / 255 * 3300); // from the duty, not fan1_target
    EXPECT_EQ(fans[1].currentRPM, 900);
    // fan1_min is the board's alarm threshold: the usual limits, with the duty floor under them.
    EXPECT_EQ(fans[1].minRPM, 1200);
    EXPECT_EQ(fans[1].maxRPM, 6500);
    // Duty 91 is 14 steps above the floor of 77 within the 178 steps up to 255, so 1200 + 14 / 178
    // × 5300 ≈ 1616.9 RPM.
    EXPECT_FLOAT_EQ(fans[1].targetRPM, 1200 + (91.0f - 77) / (255 - 77) * (6500 - 1200));
    EXPECT_EQ(fans[3].name, "nct6775 Fan 3");
    EXPECT_EQ(fans[3].currentRPM, 1100);
    for (const auto& fan : fans) {
        EXPECT_EQ(fan.mode, FanMode::automatic);
    }
}

// Ids are built from the device path, driver name and channel, so the same board read as hwmon0 or
// hwmon7 gives identical ids.
TEST(HwmonFans, OrderSurvivesRenumberedHwmonFolders) {
    SysfsFixture a, b;
    testing::nct6775DesktopNumbered(a, 0);
    testing::nct6775DesktopNumbered(b, 7);
    std::vector<std::string> idsA, idsB;
    for (const auto& fan : scanHwmon(a.root()).fans) {
        idsA.push_back(fan.id);
    }
    for (const auto& fan : scanHwmon(b.root()).fans) {
        idsB.push_back(fan.id);
    }
    EXPECT_EQ(idsA, idsB);
    ASSERT_EQ(idsA.size(), 4u);
    EXPECT_EQ(idsA[0], "/devices/pci0000:00/0000:00:01.1/0000:03:00.0:amdgpu:fan1");
    EXPECT_EQ(idsA[3], "/devices/platform/nct6775.656:nct6775:fan3");
}

// The nvme0 or nvme1 folder is left out of the id, which ends at the drive's PCI controller, so a
// drive probed in another order keeps its id.
TEST(HwmonFans, ADriveIsNamedByItsControllerNotByItsProbeOrder) {
    std::vector<std::string> ids;
    for (const char* numbered : {"nvme0", "nvme1"}) {
        SysfsFixture machine;
        machine.hwmon(0, std::string("pci0000:00/0000:00:02.1/0000:04:00.0/nvme/") + numbered,
                      "nvme", {{"temp1_input", "38850"}, {"temp1_label", "Composite"}});
        ids.push_back(scanHwmon(machine.root()).temperatures.at(0).id);
    }
    EXPECT_EQ(ids[0], "/devices/pci0000:00/0000:00:02.1/0000:04:00.0:nvme:temp1");
    EXPECT_EQ(ids[1], ids[0]);
}

// One fan on the ThinkPad, two on the Mac, none on the fanless machine.
TEST(HwmonFans, ThinkpadAndApplesmcShapes) {
    Machine thinkpad(testing::thinkpadLaptop);
    auto fans = thinkpad->readFans();
    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(fans[0].name, "Fan (thinkpad)");
    EXPECT_EQ(fans[0].currentRPM, 2900);

    Machine mac(testing::applesmcLaptop);
    fans = mac->readFans();
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_EQ(fans[0],
              (FanInfo{0, "Left Fan (CPU)", 2000, 1200, 6200, 2000, FanMode::automatic, false}));
    EXPECT_EQ(fans[1].currentRPM, 2010);

    Machine fanless(testing::fanlessMachine);
    EXPECT_EQ(fanless->readFanCount(), 0);
    EXPECT_TRUE(fanless->readFans().empty());
}

// A take-over made by one transport is handed back by a new one over the same files, so the memory
// must live on disk rather than in the transport.
TEST(HwmonFans, ManualThenAutomaticRestoresTheOriginalState) {
    Machine m(testing::nct6775Desktop);
    m->writeFanMode(1, FanMode::manual);
    m->writeFanTargetRPM(1, 3250);
    EXPECT_EQ(m.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm1_enable"), "1");
    // 3250 RPM on the assumed 1200-6500 RPM above the 30 % duty floor.
    EXPECT_EQ(m.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm1"), "146");
    EXPECT_EQ(m->readFans()[1].mode, FanMode::manual);

    m.open(); // a later process, as a one-shot reset would be
    m.writes.clear();
    m->writeFanMode(1, FanMode::automatic);
    // The later process writes the remembered duty 91 before the remembered mode 5.
    EXPECT_EQ(m.writes, (std::vector<std::string>{
                            "/class/hwmon/hwmon2/pwm1=91",
                            "/class/hwmon/hwmon2/pwm1_enable=5",
                        }));
    EXPECT_EQ(m->readFans()[1].mode, FanMode::automatic);
    // After the hand-back, the state folder is either absent or empty.
    EXPECT_FALSE(m.fixture.exists(".ventoral-state") &&
                 !sysfs::list(m.fixture.root() + "/.ventoral-state").empty());
}

// Repeated manual requests write the mode once and the duty each time. A mode changed behind the
// transport's back is written again, and the state to return to is still the one found first.
TEST(HwmonFans, TheModeIsWrittenOnlyWhenItIsNotManualAlready) {
    Machine m(testing::nct6775Desktop);
    for (int write = 0; write < 3; ++write) {
        m->writeFanMode(1, FanMode::manual);
        m->writeFanTargetRPM(1, 3250);
    }
    EXPECT_EQ(m.writes, (std::vector<std::string>{
                            "/class/hwmon/hwmon2/pwm1_enable=1", "/class/hwmon/hwmon2/pwm1=146",
                            "/class/hwmon/hwmon2/pwm1=146", "/class/hwmon/hwmon2/pwm1=146"}));
    // The firmware took it back (after resume): the next write takes it again.
    m.fixture.write("devices/platform/nct6775.656/hwmon/hwmon2/pwm1_enable", "5");
    m.writes.clear();
    m->writeFanMode(1, FanMode::manual);
    EXPECT_EQ(m.writes, std::vector<std::string>{"/class/hwmon/hwmon2/pwm1_enable=1"});
    // What it goes back to is still the state before the first takeover.
    m->writeFanMode(1, FanMode::automatic);
    // 91 and 5: the state before the first take-over, not the one seen by the second.
    EXPECT_EQ(m.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm1"), "91");
    EXPECT_EQ(m.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm1_enable"), "5");
}

// For each driver, a fan found manual and never taken keeps mode 1 and duty 60 through both a
// request for automatic and the quitting reset, which returns nullopt.
TEST(HwmonFans, AManualFanThisProgramNeverTookIsLeftAlone) {
    struct Case {
        const char* chip;
        const char* expectedEnable;
        const char* expectedPwm;
    };
    for (auto c :
         {Case{"nct6775", "1", "60"}, Case{"thinkpad", "1", "60"}, Case{"pwmfan", "1", "60"}}) {
        SysfsFixture f;
        f.hwmon(0, "platform/fan", c.chip,
                {{"fan1_input", "1000"}, {"pwm1", "60"}, {"pwm1_enable", "1"}});
        SMCService service(
            std::make_unique<HwmonSmcTransport>(f.root(), FanControlMemory::folderFor(f.root())));
        // Asking for automatic control leaves a fan this program never took as it is...
        service.writeFanMode(0, FanMode::automatic);
        EXPECT_EQ(f.read("devices/platform/fan/hwmon/hwmon0/pwm1_enable"), "1") << c.chip;
        // ...and so does the reset of a program that quits: it is another program's.
        EXPECT_EQ(service.resetAllFansToAutomatic(), std::nullopt) << c.chip;
        EXPECT_EQ(f.read("devices/platform/fan/hwmon/hwmon0/pwm1_enable"), c.expectedEnable)
            << c.chip;
        EXPECT_EQ(f.read("devices/platform/fan/hwmon/hwmon0/pwm1"), c.expectedPwm) << c.chip;
    }
}

// Hand-back to a driver that leaves the fan manual ends at full duty 255 instead of the remembered
// 91.
TEST(HwmonFans, ADriverThatKeepsManualModeIsLeftAtFullDuty) {
    Machine m(testing::nct6775Desktop);
    m->writeFanMode(1, FanMode::manual);
    m->writeFanTargetRPM(1, 1000);
    // The driver accepts the write but stays in manual mode.
    m.refusals["pwm1_enable"] = 0;
    m->writeFanMode(1, FanMode::automatic);
    EXPECT_EQ(m.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm1"), "255");
}

// EACCES, EPERM and EROFS on a mode write all raise the same privilege message; EIO on a duty
// write raises an error of kind callFailed.
TEST(HwmonFans, RefusedWritesSurfaceAsThePrivilegeError) {
    for (int error : {EACCES, EPERM, EROFS}) {
        Machine m(testing::thinkpadLaptop);
        m.refusals["pwm1_enable"] = error;
        try {
            m->writeFanMode(0, FanMode::manual);
            ADD_FAILURE() << "write accepted";
        } catch (const SMCError& e) {
            EXPECT_STREQ(e.what(), "Root privileges required to modify SMC fan registers") << error;
        }
    }
    Machine m(testing::thinkpadLaptop);
    m.refusals["pwm1"] = EIO;
    try {
        m->writeFanTargetRPM(0, 3000);
        FAIL();
    } catch (const SMCError& e) {
        EXPECT_EQ(e.kind(), SMCError::Kind::callFailed);
    }
}

// Fan index 1 on the Mac is its fan2, written through fan2_manual and fan2_output. The amdgpu fan
// at index 0 is steered by duty, so 3300 RPM, its maximum, becomes duty 255 and fan1_target keeps
// 1100.
TEST(HwmonFans, TargetsGoOnlyToTheChannelsOwnFile) {
    Machine mac(testing::applesmcLaptop);
    mac->writeFanMode(1, FanMode::manual);
    mac->writeFanTargetRPM(1, 4321);
    EXPECT_EQ(mac.writes,
              (std::vector<std::string>{"/class/hwmon/hwmon0/device/fan2_manual=1",
                                        "/class/hwmon/hwmon0/device/fan2_output=4321"}));

    Machine desktop(testing::nct6775Desktop);
    desktop->writeFanTargetRPM(0, 3300); // amdgpu: by duty, never its fan1_target
    EXPECT_EQ(desktop.writes, (std::vector<std::string>{"/class/hwmon/hwmon1/pwm1=255"}));
    EXPECT_EQ(desktop.fixture.read(
                  "devices/pci0000:00/0000:00:01.1/0000:03:00.0/hwmon/hwmon1/fan1_target"),
              "1100");
}

// A chip with 12 fans: the count stops at 10, and fans 11 and 12 are reported as unlisted, each
// line naming the chip, the fan number and the device.
TEST(HwmonFans, FansPastTheTenthAreNamedAsNotListed) {
    SysfsFixture machine;
    testing::Attributes board;
    for (int n = 1; n <= 12; ++n) {
        board["fan" + std::to_string(n) + "_input"] = "1000";
    }
    machine.hwmon(2, "platform/it87.2608", "it8792", board);
    SMCService service(std::make_unique<HwmonSmcTransport>(
        machine.root(), FanControlMemory::folderFor(machine.root())));
    EXPECT_EQ(service.readFanCount(), 10);
    const auto unlisted = service.unlistedFans();
    ASSERT_EQ(unlisted.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const std::string& line = unlisted[static_cast<std::size_t>(i)];
        // rfind at position 0 checks only the start of the line.
        EXPECT_EQ(line.rfind("it8792 fan " + std::to_string(11 + i) + " (", 0), 0u) << line;
        EXPECT_NE(line.find("it87.2608"), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with("): only the first 10 fans can be addressed")) << line;
    }
}

// Unparsable, overflowing, negative or two-number speeds all read as 0 RPM without losing the fan;
// removing the nct6775 chip leaves only the amdgpu fan.
TEST(HwmonFans, GarbageAndVanishingChannels) {
    Machine m(testing::nct6775Desktop);
    const std::string fan1 = "devices/platform/nct6775.656/hwmon/hwmon2/fan1_input";
    for (const char* junk : {"garbage", "", "99999999999999999999999", "-300", "12 34"}) {
        m.fixture.write(fan1, junk);
        auto fans = m->readFans();
        ASSERT_EQ(fans.size(), 4u) << junk;
        EXPECT_EQ(fans[1].currentRPM, 0) << junk;
    }
    m.fixture.remove("class/hwmon/hwmon2");
    m.fixture.remove("devices/platform/nct6775.656");
    (void)m->readFans(); // notices the loss
    auto fans = m->readFans();
    EXPECT_EQ(fans.size(), 1u);
}

// Unbinding and binding the driver again makes a new folder at the same path.
TEST(HwmonFans, ADriverBoundAgainIsReadFromItsNewFolder) {
    // After the chip's folders are removed and made again with new values, fans and temperatures
    // follow the new files: 900 becomes 1234, and CPUTIN 41 becomes 47.
    Machine m(testing::nct6775Desktop);
    ASSERT_EQ(m->readFans()[1].currentRPM, 900);
    auto cpuTin = [&] {
        for (const auto& sensor : m->readThermalSensors(false)) {
            if (sensor.name == "nct6775 CPUTIN") {
                return sensor.temperature;
            }
        }
        // 0 when no CPUTIN sensor is listed, which fails the comparisons.
        return 0.0;
    };
    ASSERT_DOUBLE_EQ(cpuTin(), 41);
    m.fixture.remove("class/hwmon/hwmon2");
    m.fixture.remove("devices/platform/nct6775.656");
    testing::Attributes board{{"temp1_input", "35000"},
                              {"temp1_label", "SYSTIN"},
                              {"temp2_input", "47000"},
                              {"temp2_label", "CPUTIN"}};
    for (const char* n : {"1", "2", "3"}) {
        board["fan" + std::string(n) + "_input"] = "1234";
        board["pwm" + std::string(n)] = "90";
        board["pwm" + std::string(n) + "_enable"] = "5";
    }
    // Same hwmon number and device path as before, with new contents.
    m.fixture.hwmon(2, "platform/nct6775.656", "nct6775", board);
    EXPECT_EQ(m->readFans()[1].currentRPM, 1234);
    EXPECT_DOUBLE_EQ(cpuTin(), 47);
}

// Each machine's sensors in listed order with their categories. Passing true gives only the two
// coretemp readings on the ThinkPad, while false lists the battery first.
TEST(HwmonTemperatures, KeysAndChannelsOfEachMachine) {
    Machine desktop(testing::nct6775Desktop);
    auto sensors = desktop->readThermalSensors(false);
    std::vector<std::pair<std::string, SensorCategory>> seen;
    for (const auto& s : sensors) {
        seen.emplace_back(s.name, s.category);
    }
    using C = SensorCategory;
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, SensorCategory>>{
                        {"amdgpu edge", C::gpu},
                        {"amdgpu junction", C::gpu},
                        {"nvme Composite SSD", C::storage},
                        {"k10temp Tctl CPU", C::cpu},
                        {"nct6775 SYSTIN", C::system},
                        {"nct6775 CPUTIN", C::cpu},
                    }))
        << "the keys read channels already listed: each reading once";
    // k10temp Tctl, the fourth entry, reads 48.25 °C.
    EXPECT_DOUBLE_EQ(sensors[3].temperature, 48.25);

    Machine thinkpad(testing::thinkpadLaptop);
    auto primary = thinkpad->readThermalSensors(true);
    ASSERT_EQ(primary.size(), 2u);
    EXPECT_EQ(primary[0].name, "coretemp Package id 0");
    EXPECT_EQ(primary[1].name, "coretemp Core 0");
    auto all = thinkpad->readThermalSensors(false);
    EXPECT_EQ(all[0].name, "BAT0 temp1 Battery");
    EXPECT_EQ(all[0].category, C::battery);

    Machine fanless(testing::fanlessMachine);
    // The fanless machine's single cpu_thermal reading counts as CPU.
    auto pi = fanless->readThermalSensors(true);
    ASSERT_EQ(pi.size(), 1u);
    EXPECT_EQ(pi[0].name, "cpu_thermal temp1");
    EXPECT_EQ(pi[0].category, C::cpu);
}

// An older Radeon card beside the CPU package.
void radeonDesktop(testing::SysfsFixture& f) {
    // Only the coretemp channel has a label; the unlabelled radeon channel is named by its temp1.
    f.hwmon(0, "platform/coretemp.0", "coretemp",
            {{"temp1_input", "52000"}, {"temp1_label", "Package id 0"}});
    f.hwmon(1, "pci0000:00/0000:00:01.0/0000:01:00.0", "radeon", {{"temp1_input", "55000"}});
}

// The CPU and GPU keys read these two channels: each is listed once, as what it measures.
TEST(HwmonTemperatures, EachReadingIsListedOnce) {
    // The radeon reading comes first, listed as GPU, and the package reading follows as CPU.
    Machine desk(radeonDesktop);
    std::vector<std::pair<std::string, SensorCategory>> seen;
    for (const auto& s : desk->readThermalSensors(true)) {
        seen.emplace_back(s.name, s.category);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, SensorCategory>>{
                        {"radeon temp1 GPU", SensorCategory::gpu},
                        {"coretemp Package id 0", SensorCategory::cpu}}));
}

// Readings are in millidegrees: 52000 is 52 °C and kept, while -128 °C, 200 °C and nan each drop
// the package sensor.
TEST(HwmonTemperatures, ImplausibleReadingsAreDropped) {
    using Seen = std::vector<std::pair<std::string, double>>;
    // An implausible package reading drops that sensor, and the CPU proximity key that reads the
    // same file is not listed in its place.
    const Seen others{{"BAT0 temp1 Battery", 31.5}, {"coretemp Core 0", 50}};
    const Seen plausible{
        {"BAT0 temp1 Battery", 31.5}, {"coretemp Package id 0", 52}, {"coretemp Core 0", 50}};
    const std::pair<const char*, Seen> cases[] = {
        {"52000", plausible}, {"-128000", others}, {"200000", others}, {"nan", others}};
    Machine m(testing::thinkpadLaptop);
    for (const auto& [reading, expected] : cases) {
        // The ThinkPad's package temperature file.
        m.fixture.write("devices/platform/coretemp.0/hwmon/hwmon6/temp1_input", reading);
        Seen seen;
        for (const auto& sensor : m->readThermalSensors(false)) {
            seen.emplace_back(sensor.name, sensor.temperature);
        }
        EXPECT_EQ(seen, expected) << reading;
    }
}

// current_now is positive, so the status decides the sign. Discharging gives -1.5 A and a system
// power of 12.1 × 1.5 = 18.15 W; charging gives +1.5 A and no system power.
TEST(HwmonPower, BatteryRailTakesItsSignFromStatus) {
    Machine m(testing::thinkpadLaptop);
    auto r = m->readPowerAndBatterySensors();
    EXPECT_NEAR(*r.batteryVolts, 12.1, 1e-6);
    EXPECT_NEAR(*r.batteryAmps, -1.5, 1e-6);  // positive current_now, but discharging
    EXPECT_NEAR(*r.systemWatts, 18.15, 1e-6); // no psys domain: the battery's discharge power
    m.fixture.write("class/power_supply/BAT0/status", "Charging");
    r = m->readPowerAndBatterySensors();
    EXPECT_NEAR(*r.batteryAmps, 1.5, 1e-6);
    EXPECT_FALSE(r.systemWatts);
    EXPECT_EQ(r.portRails, SMCPortOutputRails::unavailable());
}

// Values are in micro-units: the online source at 20 V and 3 A becomes one 60 W rail, and the
// offline one is not listed.
TEST(HwmonPower, UsbCSourcesBecomePortRails) {
    SysfsFixture f;
    testing::fanlessMachine(f);
    f.powerSupply("ucsi-source-psy-USBC000:001", {{"type", "USB"},
                                                  {"online", "1"},
                                                  {"voltage_now", "20000000"},
                                                  {"current_now", "3000000"}});
    f.powerSupply(
        "ucsi-source-psy-USBC000:002",
        {{"type", "USB"}, {"online", "0"}, {"voltage_now", "5000000"}, {"current_now", "0"}});
    SMCService service(
        std::make_unique<HwmonSmcTransport>(f.root(), FanControlMemory::folderFor(f.root())));
    auto rails = service.readPowerAndBatterySensors().portRails;
    EXPECT_TRUE(rails.isMeasured);
    EXPECT_EQ(rails.rails, (std::vector<SMCPortRail>{{1, 60.0}}));
    EXPECT_FALSE(service.readPowerAndBatterySensors().batteryVolts); // no battery on this machine
}

// Package power is the energy difference over the elapsed time, 12 J over 2 s giving 6 W; an
// unreadable counter gives no value.
TEST(HwmonPower, PackagePowerFromEnergyCounters) {
    Machine m(testing::thinkpadLaptop);
    m.now = 102.0;
    m.fixture.write("class/powercap/intel-rapl:0/energy_uj", "13000000"); // 12 J in 2 s
    auto r = m->readPowerAndBatterySensors();
    EXPECT_NEAR(*r.socPackageWatts, 6.0, 1e-9);
    m.now = 103.0;
    m.fixture.write("class/powercap/intel-rapl:0/energy_uj", "abc");
    EXPECT_FALSE(m->readPowerAndBatterySensors().socPackageWatts);
}

} // namespace
} // namespace ventoral

/*
 * Checks the controller's verification report and its helper-install command in two ways. One way
 * runs the built program from a scratch folder against fake sysfs and proc trees and compares what
 * it prints. The other calls writeVerificationReport and installHelper directly, over an emulated
 * SMC transport and a fake power source. The program-level tests share ControllerProgram, whose
 * run points the sysfs, proc, prefix, config and runtime roots at folders the fixture owns. The
 * direct tests go through report, which assembles the report's sources and returns its text. Tests
 * whose expected text or installation depends on root skip when not run as root.
 */
#include "application/shell/VerificationReport.h"

#include "core/common/DefaultsStore.h"
#include "platform/smc/EmulatedSmcTransport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SysfsFixture.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

namespace fs = std::filesystem;
using namespace ventoral::testing;

// The controller run as a program, from a folder of its own so no build tree is near.
class ControllerProgram : public ::testing::Test {
protected:
    // Copies the built program into the fixture's folder so it runs away from its build tree.
    // Gives the fake proc root an uptime file before any run.
    void SetUp() override {
        program = folder.path() + "/VentoralController";
        fs::copy_file(VENTORAL_CONTROLLER_PATH, program);
        std::ofstream(proc.path() + "/uptime") << "100.0 100.0\n";
    }
    CommandResult run(const std::vector<std::string>& arguments, EnvironmentChanges env = {}) {
        // exec replaces the shell, so the exit status and output that come back are the program's
        // own. Each argument is wrapped in single quotes.
        std::string line = "cd '" + folder.path() + "' && exec ./VentoralController";
        for (const auto& a : arguments) {
            line += " '" + a + "'";
        }
        // emplace keeps a value the caller already passed under the same name, so a test can
        // override any of these defaults. The emulated-laptop test does this with
        // VENTORAL_SMC_PROFILE.
        env.emplace("VENTORAL_SYSFS_ROOT", machine.root());
        env.emplace("VENTORAL_PROC_ROOT", proc.path());
        env.emplace("VENTORAL_ROOT_PREFIX", folder.path() + "/prefix");
        env.emplace("XDG_CONFIG_HOME", folder.path() + "/config");
        env.emplace("XDG_RUNTIME_DIR", folder.path() + "/runtime");
        // The system bus address names a socket path that does not exist, so the run has no system
        // bus to reach.
        env.emplace("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
        env.emplace("VENTORAL_SMC_PROFILE", "");
        return runCommand({"/bin/sh", "-c", line}, env);
    }
    TemporaryFolder folder, proc;
    SysfsFixture machine;
    std::string program;
};

// The closing part of the fanless report as root sees it: the simulation section, the privilege
// section and the final verdict. The fanless test appends it to its own expected opening sections.
const char* const simulationAndPrivileges = R"(
=== SIMULATION FALLBACK VERIFICATION ===
Simulated Fans Count: 2
  • [Left Fan (CPU)] Current: 2150.0 RPM | Target: 2150 RPM
  • [Right Fan (GPU)] Current: 2200.0 RPM | Target: 2200 RPM
Simulated CPU Temp: 48.4°C

=== PRIVILEGED SMC WRITER STATUS ===
Running as root: true
Privilege Mode:  Direct Root (Full Hardware Access)
SMAppService Daemon Status: not found
Helper Binary: NOT FOUND

ALL HARDWARE, POWER & SIMULATION CHECKS PASSED.
)";

TEST_F(ControllerProgram, ReportOnAFanlessMachine) {
    // The expected text includes root's privilege section, so the comparison is only meaningful
    // under root.
    if (geteuid() != 0) {
        GTEST_SKIP() << "the golden text is root's view";
    }
    fanlessMachine(machine);
    auto r = run({"--verify"});
    EXPECT_EQ(r.exitStatus, 0);
    // One channel: the CPU key reads the same file, and one reading is counted once.
    EXPECT_EQ(r.out, std::string(R"(=== VENTORAL CONTROLLER: HARDWARE TELEMETRY & VERIFICATION ===
Hardware AppleSMC Fan Count: 0
Thermal Sensors Detected: 1
  • CPU Average: 47.0°C
  • GPU Peak:    44.6°C
  • ANE (Neural):42.3°C

=== BATTERY & POWER TELEMETRY VERIFICATION ===
  • Battery Present: false | Charge: 100% | Connected: true | Charging: false
  • Summary: AC Power — Connected to external power
  • System Load (PSTR): N/A
  • Adapter Input (PDTR): N/A | Port: N/A | Rated: N/A
  • Battery Rail: N/A × N/A = N/A
  • Display Backlight: N/A | SoC Package: N/A
  • Health Max Capacity: N/A | Condition: N/A | Cycles: N/A | Temp: N/A

=== PRESET ENGINE VERIFICATION ===

=== FAN HEALTH & ALERTS ===
  • No alert is raised.
)") + simulationAndPrivileges);
}

TEST_F(ControllerProgram, ReportOnTheEmulatedLaptopAndAFixtureLaptop) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the golden text is root's view";
    }
    // Overriding the profile gives this run the two-fan emulated laptop from the source tree, so
    // fan count, bounds, PSTR and the Max target of 6000 all come from that profile.
    auto emulated =
        run({"--verify"},
            {{"VENTORAL_SMC_PROFILE", std::string(VENTORAL_SOURCE_DIR) + "/platform/smc/profiles/"
                                                                         "two-fan-laptop.json"}});
    EXPECT_EQ(emulated.exitStatus, 0);
    EXPECT_NE(emulated.out.find("Hardware AppleSMC Fan Count: 2\n"
                                "  • [Left Fan (CPU)] Current: 2150.0 RPM | Bounds: [1200 - 6000] "
                                "RPM | Mode: System Auto\n"),
              std::string::npos)
        << emulated.out;
    EXPECT_NE(emulated.out.find("  • System Load (PSTR): 14.2 W\n"), std::string::npos);
    // Only the start of the Auto line is matched, so its target is left unpinned.
    EXPECT_NE(emulated.out.find("  • Preset [Auto (System)]: Target RPM = "), std::string::npos);
    EXPECT_NE(emulated.out.find("  • Preset [Max (Full Blast)]: Target RPM = 6000 | Mode = "
                                "Manual Forced\n"),
              std::string::npos)
        << emulated.out;

    // The same sysfs fixture is then filled as a charging USB-C laptop and run with the default
    // empty profile.
    usbCChargingLaptop(machine);
    auto laptop = run({"--verify"});
    EXPECT_EQ(laptop.exitStatus, 0);
    EXPECT_NE(laptop.out.find("  • Battery Present: true | Charge: 55% | Connected: true | "
                              "Charging: true\n"),
              std::string::npos)
        << laptop.out;
    EXPECT_NE(laptop.out.find("  • Adapter Input (PDTR): 45.0 W | Port: USB-C PD | Rated: 65 W\n"),
              std::string::npos)
        << laptop.out;
    // Worked check: 16.80 V × 1.80 A = 30.24 W, and the current and power carry an explicit sign.
    EXPECT_NE(laptop.out.find("  • Battery Rail: 16.80 V × +1.80 A = +30.24 W\n"),
              std::string::npos)
        << laptop.out;
    EXPECT_NE(laptop.out.find("Condition: Normal | Cycles: 87"), std::string::npos);
}

TEST_F(ControllerProgram, ADesktopsFansByTheirHardwareNamesAndWhereTheirLimitsComeFrom) {
    nct6775Desktop(machine);
    auto desktop = run({"--verify"});
    EXPECT_EQ(desktop.exitStatus, 0);
    EXPECT_NE(desktop.out.find("  • [GPU Fan (amdgpu)] Current: 1100.0 RPM | Bounds: [0 - 3300] "
                               "RPM | Mode: System Auto\n"
                               "  • [nct6775 Fan 1] Current: 900.0 RPM | Bounds: [1200 - 6500] "
                               "RPM | Mode: System Auto\n"),
              std::string::npos)
        << desktop.out;
    // The two fans show the two sources of limits. The amdgpu fan's 0–3300 is given by the driver.
    // The nct6775 fan's 1200–6500 is assumed and comes with a hint to calibrate fan 1.
    EXPECT_NE(desktop.out.find("  • Limits: [GPU Fan (amdgpu)] 0 - 3300 RPM, given by the driver\n"
                               "  • Limits: [nct6775 Fan 1] 1200 - 6500 RPM, assumed; not "
                               "calibrated (VentoralHelper calibrate 1)\n"),
              std::string::npos)
        << desktop.out;
}

TEST_F(ControllerProgram, FansOfTheirOwnAndCurvesOnChannelsAreToldBelowThePresets) {
    nct6775Desktop(machine);
    // This lies under the XDG_CONFIG_HOME that run sets, so the program reads the three stores
    // written below.
    const std::string store = folder.path() + "/config/com.tesvane.VentoralController";
    fs::create_directories(store);
    // Two custom presets. "Case" follows the hottest of a k10temp channel and an nvme channel that
    // is absent from the fixture, with 3°C hysteresis and a 5 %/s ramp-down. "Gone" follows only
    // that absent channel.
    std::ofstream(store + "/com.tesvane.customPresets.v1")
        << R"j([{"id":"7C1D3F0E-2B7A-4F55-9E0A-3D2C1B0A9F8E","name":"Case","sensorBinding":)j"
           R"j("CPU Average","controlPoints":[{"id":"0D6B2F1A-4E3C-4B5A-8C7D-6E5F4A3B2C1D",)j"
           R"j("temperature":40,"rpmPercentage":20}],"isLinked":true,"sensorChannels":[{"id":)j"
           R"j("/devices/pci0000:00/0000:00:18.3:k10temp:temp1","name":"k10temp Tctl CPU"},)j"
           R"j({"id":"/devices/gone:nvme:temp1","name":"nvme Composite SSD"}],)j"
           R"j("sensorMix":"hottest","hysteresis":3,"rampDownPercentPerSecond":5},)j"
           R"j({"id":"1C1D3F0E-2B7A-4F55-9E0A-3D2C1B0A9F8E","name":"Gone","sensorBinding":)j"
           R"j("CPU Average","controlPoints":[],"isLinked":true,"sensorChannels":[{"id":)j"
           R"j("/devices/gone:nvme:temp1","name":"nvme Composite SSD"}]}])j";
    // Fan 1 uses the built-in Max preset, fan 2 the "Case" preset and fan 3 the "Gone" preset,
    // each keyed by its sysfs device path.
    std::ofstream(store + "/com.tesvane.fanPresets.v1")
        << R"j({"/devices/platform/nct6775.656:nct6775:fan1":{"builtin":{"_0":"Max (Full Blast)"}},)j"
           R"j("/devices/platform/nct6775.656:nct6775:fan2":{"custom":{"_0":)j"
           R"j("7C1D3F0E-2B7A-4F55-9E0A-3D2C1B0A9F8E"}},"/devices/platform/nct6775.656:nct6775:fan3":)j"
           R"j({"custom":{"_0":"1C1D3F0E-2B7A-4F55-9E0A-3D2C1B0A9F8E"}}})j";
    // One alert is on the present nvme sensor (above 35, clears below 30.5). The other is on the
    // absent sensor (above 70, clears below 65).
    std::ofstream(store + "/com.tesvane.temperatureAlerts.v1")
        << R"j([{"sensor":"/devices/pci0000:00/0000:00:02.1/0000:04:00.0:nvme:temp1",)j"
           R"j("above":35,"clearBelow":30.5},{"sensor":"/devices/gone:nvme:temp1","above":70,)j"
           R"j("clearBelow":65}])j";
    auto result = run({"--verify"});
    EXPECT_EQ(result.exitStatus, 0);
    // The present sensor is shown by its channel name and is raised at 38.9°C, above 35. The
    // absent sensor is shown by its raw id with N/A. The missing reading for Gone's only channel
    // is raised as a full-speed warning.
    EXPECT_NE(result.out.find(
                  "=== FAN HEALTH & ALERTS ===\n"
                  "  • Alert on [nvme Composite SSD]: above 35°C, clears below 30.5°C | Now: "
                  "38.9°C\n"
                  "  • Alert on [/devices/gone:nvme:temp1]: above 70°C, clears below 65°C | Now: "
                  "N/A\n"
                  "  • Raised: No reading from nvme Composite SSD: the fans following \"Gone\" run "
                  "at full speed until it returns.\n"
                  "  • Raised: nvme Composite SSD reached 38.9°C: its alert is at 35°C and clears "
                  "below 30.5°C\n\n"),
              std::string::npos)
        << result.out;
    // Fan 1's Max target is its 6500 upper bound. Fan 3 runs at 6500 because Gone has no reading.
    // Fan 2's 2260 matches 20% of the way up from 1200 to 6500: the hottest reading, 48.2°C, lies
    // past the single 40°C point, and 1200 + 0.2 × 5300 = 2260.
    EXPECT_NE(
        result.out.find(
            "  • Preset [Max (Full Blast)]: Target RPM = 3300 | Mode = Manual Forced\n"
            "  • Fan [nct6775 Fan 1] follows its own preset: Max (Full Blast) | Target RPM = 6500 "
            "| Mode = Manual Forced\n"
            "  • Fan [nct6775 Fan 2] follows its own preset: Case | Target RPM = 2260 | Mode = "
            "Manual Forced\n"
            "  • Fan [nct6775 Fan 3] follows its own preset: Gone | Target RPM = 6500 | Mode = "
            "Manual Forced\n"
            "  • Curve [Case] follows the hottest of: k10temp Tctl CPU 48.2°C, nvme Composite SSD "
            "N/A | Hysteresis: 3.0°C | Ramp: up no limit, down 5 %/s\n"
            "  • Curve [Gone] follows the hottest of: nvme Composite SSD N/A | Hysteresis: none | "
            "Ramp: up no limit, down no limit\n"
            "  • No reading from nvme Composite SSD: the fans following \"Gone\" run at full "
            "speed until it returns.\n\n"),
        std::string::npos)
        << result.out;
}

TEST_F(ControllerProgram, ModesAreMatchedExactlyAndHelpIsOffered) {
    fanlessMachine(machine);
    auto both = run({"--install-helper", "--verify"}); // the report wins
    // rfind with position 0 only matches at the very start, so this asserts the output begins with
    // the report header.
    EXPECT_EQ(both.out.rfind("=== VENTORAL CONTROLLER: HARDWARE TELEMETRY", 0), 0u);
    auto help = run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("Usage: VentoralController"), std::string::npos);
    // setpriv re-runs the program as uid and gid 65534 with no supplementary groups. Switching
    // users needs privilege, so the result is only checked under root.
    auto unprivileged = runCommand({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                    "--clear-groups", program, "--install-helper"});
    if (geteuid() == 0) {
        EXPECT_EQ(unprivileged.exitStatus, 1);
        EXPECT_EQ(unprivileged.out,
                  "=== VENTORAL CONTROLLER: INSTALLING PRIVILEGED HELPER ===\n"
                  "Error: Helper installation requires running as root (e.g. sudo " +
                      program + " --install-helper).\n");
    }
}

TEST_F(ControllerProgram, ARunThatCannotWriteFansSaysWhyOnce) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the controller runs as nobody";
    }
    // The controller starts without --verify and keeps running in the background as the
    // unprivileged user. The display variables are emptied so it shows no window.
    thinkpadLaptop(machine);
    // A helper beside the program, but not set-user-id, and no sudo to run it as root.
    fs::copy_file(VENTORAL_HELPER_PATH, folder.path() + "/VentoralHelper");
    BackgroundProcess controller(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program},
        {{"VENTORAL_SYSFS_ROOT", machine.root()},
         {"VENTORAL_PROC_ROOT", proc.path()},
         {"VENTORAL_ROOT_PREFIX", folder.path() + "/prefix"},
         {"XDG_CONFIG_HOME", folder.path() + "/config"},
         {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent"},
         {"VENTORAL_SMC_PROFILE", ""},
         {"DISPLAY", ""},
         {"WAYLAND_DISPLAY", ""},
         {"QT_QPA_PLATFORM", ""}});
    const std::string message = "VentoralController: Fan control requires administrator "
                                "privileges. Click 'Authorize Fan Control' to enable.\n";
    // Polls the error output for up to 10 until the message appears.
    EXPECT_TRUE(
        waitUntil([&] { return controller.errorOutput().find(message) != std::string::npos; }, 10))
        << controller.errorOutput();
    // SIGTERM is expected to end the run with status 0.
    EXPECT_EQ(controller.stop(SIGTERM), 0);
    // Comparing the whole error output, not searching it, proves the message was written exactly
    // once.
    EXPECT_EQ(controller.errorOutput(), message);
}

// The report's edge cases, over fakes.
struct Sources final : PowerSourceProvider {
    std::optional<std::vector<LooseDictionary>> powerSourceDescriptions() override {
        return std::nullopt;
    }
    std::optional<LooseDictionary> externalAdapterDetails() override { return adapter; }
    LooseDictionary batteryRegistry() override { return {}; }
    std::optional<LooseDictionary> adapter;
};

// Builds an emulated key of type "flt " whose value is encoded into 4 bytes by the transport's own
// encoder.
EmulatedSmcTransport::Key flt(double value) {
    return {"flt ", EmulatedSmcTransport::encodeNumber(value, "flt ", 4), false, false, 0};
}

// Returns the report for an emulated SMC holding keys. rated, when given, becomes the adapter's
// Watts. volts becomes the battery voltage at a fixed 1.5 A, and contested becomes the
// contested-fans note.
std::string report(std::optional<std::int64_t> rated, double volts,
                   std::map<std::string, EmulatedSmcTransport::Key> keys = {},
                   const std::vector<std::string>& contested = {}) {
    SMCService smc(std::make_unique<EmulatedSmcTransport>(keys, true));
    auto sources = std::make_shared<Sources>();
    if (rated) {
        sources->adapter = LooseDictionary{{"Watts", *rated}};
    }
    PowerBatteryPlatform p;
    p.powerSources = sources;
    p.readPowerSensors = [volts] {
        SMCPowerReadings r;
        r.batteryVolts = volts;
        r.batteryAmps = 1.5;
        return r;
    };
    p.now = systemWallClock();
    auto power = PowerBatteryService::make(p);
    FanPresetManager presets(std::make_shared<InMemoryDefaultsStore>());
    FanSimulationService sim;
    TemporaryFolder prefix;
    PrivilegedWriterPlatform w;
    w.rootPrefix = prefix.path();
    // A non-root effective uid, so the report shows the read-only authorization mode.
    w.effectiveUid = [] { return uid_t{1000}; };
    w.smc = [&]() -> SMCService& { return smc; };
    auto writer = PrivilegedSMCWriter::make(w);
    TemporaryFolder runtime;
    ContestedFansNote note(runtime.path());
    // Written even when empty, so the note's file always exists in the runtime folder.
    note.write(contested);
    // Every source is a local of this function, so they all outlive the writeVerificationReport
    // call below.
    VerificationSources s{smc, *power, presets, sim, *writer, 1000, systemWallClock(), note};
    std::ostringstream out;
    writeVerificationReport(out, s);
    return out.str();
}

TEST(VerificationReport, RatedWattsAndAVoltageThatIsNotANumber) {
    EXPECT_NE(report(std::nullopt, 12.1).find("| Rated: N/A\n"), std::string::npos);
    EXPECT_NE(report(96, 12.1).find("| Rated: 96 W\n"), std::string::npos);
    // Worked check: 12.10 V × 1.50 A = 18.15 W.
    EXPECT_NE(report(96, 12.1).find("  • Battery Rail: 12.10 V × +1.50 A = +18.15 W\n"),
              std::string::npos);
    // A NaN voltage prints as a dash, and the product is N/A rather than a number.
    EXPECT_NE(report(96, std::nan("")).find("  • Battery Rail: — × +1.50 A = N/A\n"),
              std::string::npos);
    // A fan whose maximum is 2449.5: Max asks for it, printed rounded half away from zero.
    const std::string fan = report(std::nullopt, 12,
                                   {{"FNum", {"ui8 ", {1}, false, false, 0}},
                                    {"F0Mn", flt(1200)},
                                    {"F0Mx", flt(2449.5)},
                                    {"F0Ac", flt(1300)}});
    EXPECT_NE(fan.find("  • Preset [Max (Full Blast)]: Target RPM = 2450 | Mode = Manual Forced\n"),
              std::string::npos)
        << fan;
    EXPECT_NE(fan.find("Bounds: [1200 - 2449] RPM"), std::string::npos); // truncated
    const std::string user = report(std::nullopt, 12);
    EXPECT_NE(user.find("Running as root: false\nPrivilege Mode:  Authorization Required "
                        "(Read-Only)\n"),
              std::string::npos);
}

TEST(VerificationReport, FansLeftToAnotherProgramAreNamed) {
    const std::string why = "Another program is also controlling Main Fan: it changed the fan "
                            "twice after Ventoral set it.";
    // One fan with only its current speed set, and one contested-fans message written to the note.
    const std::string text = report(
        std::nullopt, 12, {{"FNum", {"ui8 ", {1}, false, false, 0}}, {"F0Ac", flt(1300)}}, {why});
    EXPECT_NE(text.find("  \u2022 [Main Fan] Current: 1300.0 RPM"), std::string::npos) << text;
    EXPECT_NE(text.find("  \u2022 Not written: " + why + "\n"), std::string::npos) << text;
    EXPECT_EQ(report(std::nullopt, 12).find("Not written"), std::string::npos);
}

TEST(HelperInstallCommand, StatusesAndTheRealInstaller) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "installing needs root";
    }
    SMCService smc(std::make_unique<EmulatedSmcTransport>());
    // Builds a writer that believes it runs as root, with the given install prefix and the folder
    // it treats as its own program's.
    auto writerWith = [&](const std::string& prefix, const std::string& ownFolder) {
        PrivilegedWriterPlatform w;
        w.rootPrefix = prefix;
        w.effectiveUid = [] { return uid_t{0}; };
        w.smc = [&]() -> SMCService& { return smc; };
        w.ownExecutableFolder = ownFolder;
        return PrivilegedSMCWriter::make(w);
    };
    TemporaryFolder failing;
    const std::string fake = failing.path() + "/usr/local/bin/VentoralHelper";
    fs::create_directories(fs::path(fake).parent_path());
    std::ofstream(fake) << "#!/bin/sh\n[ \"$1\" = install ] && exit 3\nexit 9\n";
    ::chmod(fake.c_str(), 0755);
    std::ostringstream out;
    EXPECT_EQ(installHelper(out, *writerWith(failing.path(), ""), 0, "VentoralController"), 3);
    EXPECT_EQ(out.str(), "=== VENTORAL CONTROLLER: INSTALLING PRIVILEGED HELPER ===\n"
                         "Helper installation failed with exit code: 3\n");

    TemporaryFolder empty;
    std::ostringstream missing;
    // With neither an installed helper nor a program folder to look in, installHelper returns 1
    // and says it could not locate the helper.
    EXPECT_EQ(installHelper(missing, *writerWith(empty.path(), ""), 0, "x"), 1);
    EXPECT_NE(missing.str().find("Error: Could not locate VentoralHelper binary.\n"),
              std::string::npos);

    // The real helper, found beside the program, installs into a prefix.
    TemporaryFolder prefix;
    std::ostringstream real;
    {
        // The real helper is found through the program folder. The prefix is set in the
        // environment only for this call, so the helper installs under it.
        ScopedEnvironmentVariable rootPrefix("VENTORAL_ROOT_PREFIX", prefix.path());
        EXPECT_EQ(installHelper(real,
                                *writerWith(empty.path(),
                                            fs::path(VENTORAL_HELPER_PATH).parent_path().string()),
                                0, "x"),
                  0);
    }
    EXPECT_NE(real.str().find("Privileged helper installation succeeded!\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((prefix.path() + "/usr/local/bin/VentoralHelper").c_str(), &st), 0);
    // The installed helper must be root-runnable as set-user-id with mode 0755 (04755).
    EXPECT_EQ(st.st_mode & 07777, 04755u);
}

} // namespace
} // namespace ventoral

// The helper as a program: real processes over fixture machines, as root, as an ordinary user
// and as a set-user-id copy.
#include "tests/support/ChildProcess.h"
#include "tests/support/SysfsFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

namespace fs = std::filesystem;
using namespace ventoral::testing;

const std::string helper = VENTORAL_HELPER_PATH;
const std::string setpriv = "/usr/bin/setpriv";

// Prepends setpriv so the command runs with real and effective user and group 65534 and no
// supplementary groups. Changing users this way needs root, which is why SetUp skips otherwise.
std::vector<std::string> asNobody(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    return argv;
}

class HelperProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The setpriv switch, and the later chown of copies to root, both need an effective uid of
        // 0, so every test here is skipped without it.
        if (geteuid() != 0) {
            GTEST_SKIP() << "these runs switch users and need root";
        }
        // Each test gets a fresh fixture. AnOrdinaryUserIsRefused relies on its pwm still reading
        // 128 and its mode 2 after a refused write.
        thinkpadLaptop(machine);
    }
    // Runs the helper against the fixture tree rather than the host. It empties the SMC profile
    // variable and points the system bus at a socket that does not exist, so no daemon on the
    // host's bus is reached.
    CommandResult helperRun(std::vector<std::string> args, bool nobody = false) {
        args.insert(args.begin(), helper);
        return runCommand(nobody ? asNobody(args) : args,
                          {{"VENTORAL_SYSFS_ROOT", machine.root()},
                           {"VENTORAL_SMC_PROFILE", ""},
                           {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent"}});
    }
    SysfsFixture machine;
    // Path relative to the fixture root. Appending "_enable" gives the mode file: 1 after a manual
    // write, 2 as the fixture starts.
    const std::string pwm = "devices/platform/thinkpad_hwmon/hwmon/hwmon4/pwm1";
};

TEST_F(HelperProgram, CommandsDriveTheFixtureMachine) {
    auto ping = helperRun({"ping"});
    EXPECT_EQ(ping.exitStatus, 0);
    EXPECT_EQ(ping.out, "PONG\n");

    auto status = helperRun({"status"});
    EXPECT_EQ(status.exitStatus, 0);
    EXPECT_EQ(status.out, "EUID: 0 | Root: true | Fans: 1\n");

    // A manual speed switches the mode file to 1; 6500 RPM ends up as the top duty value 255.
    EXPECT_EQ(helperRun({"set-rpm", "0", "6500"}).exitStatus, 0);
    EXPECT_EQ(machine.read(pwm + "_enable"), "1");
    EXPECT_EQ(machine.read(pwm), "255");

    // reset-auto writes back the mode that was there before the manual write, not a fixed value.
    EXPECT_EQ(helperRun({"reset-auto"}).exitStatus, 0);
    EXPECT_EQ(machine.read(pwm + "_enable"), "2"); // the driver's own mode, as found

    // Exit status 1 marks bad usage. A well-formed call naming a fan that does not exist (index 16
    // with one fan) gives 2.
    auto usage = helperRun({"set-rpm", "0"});
    EXPECT_EQ(usage.exitStatus, 1);
    EXPECT_EQ(usage.err, "Usage: VentoralHelper set-rpm <index> <rpm>\n");
    EXPECT_EQ(helperRun({"set-rpm", "16", "2000"}).exitStatus, 2);
    EXPECT_EQ(helperRun({"bogus"}).err, "Unknown command: bogus\n");
}

TEST_F(HelperProgram, AnOrdinaryUserIsRefused) {
    // The helper still answers status as an ordinary user, but exits 1 and reports Root: false.
    auto status = helperRun({"status"}, true);
    EXPECT_EQ(status.exitStatus, 1);
    EXPECT_EQ(status.out, "EUID: 65534 | Root: false | Fans: 1\n");

    // The refused write must leave both fixture files exactly as they were.
    auto write = helperRun({"set-rpm", "0", "6500"}, true);
    EXPECT_EQ(write.exitStatus, 2);
    EXPECT_EQ(machine.read(pwm), "128");
    EXPECT_EQ(machine.read(pwm + "_enable"), "2");

    // An empty prefix afterwards shows the refusal comes before anything is written, not part way
    // through installing.
    TemporaryFolder prefix;
    auto install =
        runCommand(asNobody({helper, "install"}), {{"VENTORAL_ROOT_PREFIX", prefix.path()}});
    EXPECT_EQ(install.exitStatus, 1);
    EXPECT_EQ(install.err, "Error: Helper installation requires root privileges.\n");
    EXPECT_TRUE(fs::is_empty(prefix.path()));
}

TEST_F(HelperProgram, LowPowerModeFallsBackToThePlatformProfile) {
    machine.write("firmware/acpi/platform_profile_choices", "low-power balanced performance");
    machine.write("firmware/acpi/platform_profile", "balanced");
    // The bus is unreachable, so no profile daemon can own the profile.
    EXPECT_EQ(helperRun({"set-lpm", "on"}).exitStatus, 0);
    EXPECT_EQ(machine.read("firmware/acpi/platform_profile"), "low-power");
    // "0" turns the mode off, and the profile returns to the one in force before "on", here
    // balanced.
    EXPECT_EQ(helperRun({"set-lpm", "0"}).exitStatus, 0);
    EXPECT_EQ(machine.read("firmware/acpi/platform_profile"), "balanced");

    // With no list of profile choices there is no fallback to use, so the request fails with
    // status 2.
    machine.remove("firmware/acpi/platform_profile_choices");
    EXPECT_EQ(helperRun({"set-lpm", "1"}).exitStatus, 2);
}

// The copies come from the running program itself, whatever its caller put in argv[0].
TEST_F(HelperProgram, InstallCopiesItsOwnExecutable) {
    TemporaryFolder prefix;
    const std::string decoy = prefix.path() + "/decoy";
    // The decoy is a 14-byte text file. A copy taken from argv[0] would have its size, not the
    // helper's.
    std::ofstream(decoy) << "not the helper";
    // bash's exec -a sets argv[0] to $0 (the decoy path) while executing $1 (the real helper).
    // This separates the name the caller passed from the file that is actually running.
    auto install = runCommand({"/bin/bash", "-c", "exec -a \"$0\" \"$1\" install", decoy, helper},
                              {{"VENTORAL_ROOT_PREFIX", prefix.path()}});
    EXPECT_EQ(install.exitStatus, 0) << install.err;
    const std::string copy = prefix.path() + "/usr/local/bin/VentoralHelper";
    EXPECT_EQ(fs::file_size(copy), fs::file_size(helper));
    // The installed copy must carry the set-user-id bit, as the success message claims.
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::set_uid, fs::perms::set_uid);
    EXPECT_TRUE(fs::exists(prefix.path() + "/etc/systemd/system/com.tesvane.smchelper.service"));
    EXPECT_EQ(install.out, "VentoralHelper installed successfully to " + prefix.path() +
                               "/usr/local/libexec/com.tesvane.smchelper with setuid root.\n");
}

// A set-user-id copy must ignore every test setting: its hardware is the fixture fixed when it
// was built, whatever the caller's environment says.
TEST_F(HelperProgram, ASetuidCopyIgnoresTheCallersSettings) {
    // The fixture build of the helper is compiled against this fixed root. Writes it makes must
    // land here and not under `machine`.
    SysfsFixture fixed(VENTORAL_SETUID_FIXTURE_ROOT);
    applesmcLaptop(fixed);
    fixed.write(".session", "active local"); // the fixture build's stand-in for logind
    TemporaryFolder folder;
    const std::string copy = folder.path() + "/VentoralHelper";
    fs::copy_file(VENTORAL_HELPER_FIXTURE_PATH, copy);
    // Owner root and mode 04755 (set-user-id plus rwxr-xr-x) make the copy run with euid 0 whoever
    // starts it. Only root can set this up.
    ASSERT_EQ(::chown(copy.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(copy.c_str(), 04755), 0);

    // Every variable points somewhere other than `fixed`. If the copy honoured any of them, its
    // writes or its fan count would come from those places instead.
    const EnvironmentChanges hostile{
        {"VENTORAL_SYSFS_ROOT", machine.root()},
        {"VENTORAL_SMC_PROFILE",
         std::string(VENTORAL_SOURCE_DIR) + "/platform/smc/profiles/two-fan-laptop.json"},
        {"VENTORAL_ROOT_PREFIX", folder.path()},
        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent"}};
    auto status = runCommand(asNobody({copy, "status"}), hostile);
    // If the euid is still 65534, the file system (for example a nosuid mount) dropped the bit.
    // The remaining checks would then be meaningless.
    if (status.out.rfind("EUID: 65534", 0) == 0) {
        GTEST_SKIP() << "this file system does not honour set-user-id";
    }
    EXPECT_EQ(status.exitStatus, 0);
    EXPECT_EQ(status.out, "EUID: 0 | Root: true | Fans: 2\n");

    // Fan index 1 maps to the fan2_* files, because the keys are numbered from one.
    EXPECT_EQ(runCommand(asNobody({copy, "set-rpm", "1", "2500"}), hostile).exitStatus, 0);
    const std::string smc = "devices/platform/applesmc.768/";
    EXPECT_EQ(fixed.read(smc + "fan2_manual"), "1");
    EXPECT_EQ(fixed.read(smc + "fan2_output"), "2500");

    // Outside an active local session (over SSH, say) the copy refuses to drive fans.
    fixed.write(".session", "remote");
    // The copy refuses with status 1 and writes nothing: neither fan 0 (fan1_manual) in `fixed`
    // nor the pwm in `machine` has changed.
    auto remote = runCommand(asNobody({copy, "set-rpm", "0", "3000"}), hostile);
    EXPECT_EQ(remote.exitStatus, 1);
    EXPECT_EQ(remote.err, "Not authorized to control the fans: that needs an active local "
                          "session or an administrator's password\n");
    EXPECT_EQ(fixed.read(smc + "fan1_manual"), "0");
    EXPECT_EQ(machine.read(pwm), "128");
    EXPECT_EQ(machine.read(pwm + "_enable"), "2");
}

// Readings only root may see stay root's: the set-user-id copy reads metrics with the rights of
// the user who ran it, and serves no daemon for them.
TEST_F(HelperProgram, ASetuidCopyReadsMetricsWithItsUsersRights) {
    SysfsFixture fixed(VENTORAL_SETUID_FIXTURE_ROOT);
    thinkpadLaptop(fixed);
    const std::string counter = fixed.root() + "/class/powercap/intel-rapl:0/energy_uj";
    // Mode 0400 on a file created by root leaves the energy counter readable by root alone. That
    // counter is what the package power reading needs.
    ASSERT_EQ(::chmod(counter.c_str(), 0400), 0);
    TemporaryFolder folder;
    const std::string copy = folder.path() + "/VentoralHelper";
    fs::copy_file(VENTORAL_HELPER_FIXTURE_PATH, copy);
    ASSERT_EQ(::chown(copy.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(copy.c_str(), 04755), 0);
    // The same probe as above: it skips when set-user-id is not honoured here.
    if (runCommand(asNobody({copy, "status"})).out.rfind("EUID: 65534", 0) == 0) {
        GTEST_SKIP() << "this file system does not honour set-user-id";
    }
    const std::string packagePower = "ventoral_power_watts{rail=\"cpu_package\"}";
    auto asRoot = runCommand({copy, "metrics"});
    ASSERT_EQ(asRoot.exitStatus, 0) << asRoot.err;
    EXPECT_NE(asRoot.out.find(packagePower), std::string::npos) << asRoot.out;
    // As the ordinary user, the fan readings still appear, but the package power series must be
    // absent rather than read with the copy's root rights.
    auto asUser = runCommand(asNobody({copy, "metrics"}));
    EXPECT_EQ(asUser.exitStatus, 0) << asUser.err;
    EXPECT_NE(asUser.out.find("ventoral_fan_speed_rpm"), std::string::npos) << asUser.out;
    EXPECT_EQ(asUser.out.find(packagePower), std::string::npos) << asUser.out;

    // With no command, the helper would start its daemon, and through a set-user-id copy that is
    // refused with status 1.
    auto daemon = runCommand(asNobody({copy}));
    EXPECT_EQ(daemon.exitStatus, 1);
    EXPECT_EQ(daemon.err, "Error: the daemon may only be started by root, not through this "
                          "copy's set-user-id bit.\n");
}

} // namespace
} // namespace ventoral

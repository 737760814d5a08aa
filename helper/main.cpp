// VentoralHelper: the root side of Ventoral. One command per run, or the D-Bus daemon.
#include "core/helper/HelperProtocol.h"
#include "helper/cli/HelperCommandLine.h"
#include "helper/daemon/HelperDaemon.h"
#include "helper/dbus/SMCHelperClient.h"
#include "helper/install/HelperInstaller.h"
#include "helper/metrics/MetricsCollector.h"
#include "platform/hwmon/HwmonSmcTransport.h"
#include "platform/hwmon/HwmonThermalChannelSource.h"
#include "platform/power/LowPowerModeSwitch.h"
#include "platform/smc/EmulatedSmcTransport.h"
#include "platform/sysfs/SysfsFiles.h"
#include "platform/system/LoginSession.h"
#include "platform/system/ProcessEnvironment.h"

#include <csignal>
#include <iostream>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

namespace {

using namespace ventoral;

// Test builds pin the hardware to a fixture so that even a set-user-id copy never sees /sys.
std::string hardwareRoot() {
#ifdef VENTORAL_FIXED_SYSFS_ROOT
    return VENTORAL_FIXED_SYSFS_ROOT;
#else
    return sysfsRoot();
#endif
}

// Whether the user who started this run may take an action. In the fixture build the session
// is a file beside the fixture machine, so that tests never ask the machine's logind.
bool realUserMay(const char*) {
    // Only a set-user-id run holds rights its user may not have; any other run is only what
    // its user already is.
    if (getuid() == 0 || geteuid() != 0) {
        return true;
    }
#ifdef VENTORAL_FIXED_SYSFS_ROOT
    return sysfs::readText(std::string(VENTORAL_FIXED_SYSFS_ROOT) + "/.session") == "active local";
#else
    return isInActiveLocalSession(getpid(), getuid());
#endif
}

// Where what this program remembers of the fans is kept; none for an emulated controller.
std::string stateFolder() {
    if (testSetting(EnvironmentSetting::smcProfile)) {
        return {};
    }
    return FanControlMemory::folderFor(hardwareRoot());
}

std::unique_ptr<SmcTransport> makeTransport() {
    if (auto profile = testSetting(EnvironmentSetting::smcProfile)) {
        try {
            return EmulatedSmcTransport::fromProfileFile(*profile, geteuid() == 0);
        } catch (const DecodingError& error) {
            std::cerr << "VentoralHelper: " << error.what() << "\n";
            return std::make_unique<EmulatedSmcTransport>();
        }
    }
    const std::string root = hardwareRoot();
    return std::make_unique<HwmonSmcTransport>(root, FanControlMemory::folderFor(root));
}

InstallEnvironment installEnvironment() {
    return {InstallLayout{testSetting(EnvironmentSetting::rootPrefix).value_or("")},
            ownExecutablePath(),
            geteuid(),
            getpid(),
            std::cerr,
            std::cout};
}

// What the running daemon says of its policy, or nothing when none answers.
std::optional<std::string> daemonPolicyStatus() {
    try {
        auto connection = sdbus::createSystemBusConnection();
        SMCHelperClient helper(*connection);
        const auto [answered, status] = helper.SystemPolicyStatus();
        return answered ? std::optional(status) : std::nullopt;
    } catch (const sdbus::Error&) {
        return std::nullopt;
    }
}

volatile std::sig_atomic_t stopRequested = 0;

// A calibration asked to stop puts its fan back before the program ends.
std::function<bool()> catchStopRequests() {
    struct sigaction action {};
    action.sa_handler = [](int) { stopRequested = 1; };
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    // A reader gone from the output pipe must not kill it before the fan is back.
    std::signal(SIGPIPE, SIG_IGN);
    return [] { return stopRequested != 0; };
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string root = hardwareRoot();
    LowPowerModeSwitch lowPower(root, openSystemBus);
    auto setLowPowerMode = [&](bool enabled) {
        if (geteuid() == 0) {
            // A set-user-id run takes real root ids too, so the profile daemon sees root.
            (void)setgid(0);
            (void)setuid(0);
        }
        return lowPower.setLowPowerMode(enabled);
    };

    ThermalHold hold(stateFolder());
    const std::string policyFile =
        InstallLayout{testSetting(EnvironmentSetting::rootPrefix).value_or("")}.systemPolicyFile();
    ReloadLine reloads;
    HelperServices services{
        [] { return std::make_unique<DirectSMCOperator>(makeTransport()); },
        setLowPowerMode,
        [] { return installHelperFiles(installEnvironment()); },
        [](const std::function<void()>& handBackFans) {
            return uninstallHelperFiles(installEnvironment(), handBackFans);
        },
        [&](DirectSMCOperator& smc, const std::optional<std::string>& metricsFolder) {
            DaemonMetricsOptions metrics{metricsFolder, root,
                                         root == "/sys" &&
                                             !testSetting(EnvironmentSetting::smcProfile)};
            DaemonPolicyOptions policy{policyFile, root, &reloads};
            return runHelperDaemon(smc, setLowPowerMode, geteuid(), hold, std::cerr, &metrics,
                                   &policy);
        },
        [&root](DirectSMCOperator& smc) {
            HwmonThermalChannelSource thermal(root);
            return formatExposition(readMachineMetrics(smc, thermal, root));
        },
        geteuid(),
        getuid(),
        hold,
        realUserMay,
        std::cout,
        std::cerr,
    };
    services.systemPolicyFile = policyFile;
    services.sysfsRoot = root;
    services.daemonPolicyStatus = daemonPolicyStatus;
    services.dropToRealUser = [] {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        return setresgid(gid, gid, gid) == 0 && setresuid(uid, uid, uid) == 0 && geteuid() == uid;
    };
    if (!arguments.empty() && arguments[0] == HelperProtocol::Command::calibrate) {
        services.interrupted = catchStopRequests();
    }
    return runHelperCommandLine(arguments, services);
}

/*
 * Carries out the policy subcommands. runPolicyCommand checks the form ("check FILE", "set FILE"
 * or "show"), sends set straight to its root-only path, and for check and show first gives up root
 * in a set-user-id run. check reads the file through readChecked, plans it against the machine's
 * present readings and prints each fan's outcome. set reads the file the same way and installs its
 * bytes at services.systemPolicyFile. show only formats the running daemon's JSON status.
 */
#include "helper/cli/PolicyCommands.h"

#include "core/helper/HelperProtocol.h"
#include "helper/policy/MachineReadings.h"
#include "helper/policy/SystemPolicyFile.h"

#include <cmath>

namespace ventoral {
namespace {

namespace Cmd = HelperProtocol::Command;
namespace Exit = HelperProtocol::ExitStatus;

constexpr const char* policyUsage =
    "Usage: VentoralHelper policy check FILE | policy show | policy set FILE";
constexpr const char* setNeedsRoot =
    "Error: policy set must be run by root (for example through sudo); this copy's "
    "set-user-id bit does not allow it.";
constexpr const char* fileNotDropped =
    "Error: the file is read with your own rights, and root's could not be given up.";
constexpr const char* noDaemon =
    "The daemon does not answer: no policy runs now, and every fan is left to the firmware "
    "or to the program that set it.";

// For example index 2 named "cpu" gives "Fan 2 (cpu)", and an empty name gives "Fan 2".
std::string fanTitle(std::int64_t index, const std::string& name) {
    return "Fan " + std::to_string(index) + (name.empty() ? "" : " (" + name + ")");
}

// Rounded to the nearest whole number: 1234.5 gives "1235 RPM".
std::string speed(float rpm) {
    return std::to_string(std::lround(rpm)) + " RPM";
}

// The file read and checked; its problems told on standard error.
std::optional<PolicyFileReading> readChecked(const std::string& path, HelperServices& services) {
    PolicyFileReading file = readSystemPolicyFile(path);
    // A missing file is told once, and no problems are listed for it.
    if (!file.present) {
        services.err << "Error: " << path << ": no such file\n";
        return std::nullopt;
    }
    for (const PolicyProblem& problem : file.reading.problems) {
        services.err << path << ": " << problem.describe() << "\n";
    }
    // Problems are printed whether or not a policy resulted; only the absence of a policy stops
    // the command here.
    if (!file.reading.policy) {
        return std::nullopt;
    }
    return file;
}

int check(const std::string& path, DirectSMCOperator& smc, HelperServices& services) {
    auto file = readChecked(path, services);
    if (!file) {
        return Exit::rejected;
    }
    const SystemPolicy& policy = *file->reading.policy;
    services.out << path << " is a valid policy. At the temperatures now:\n";
    // The plan is computed from readings taken now, from the operator and from the sysfs root.
    MachineReadings machine(smc, services.sysfsRoot);
    const PolicyReadings readings = machine.readings();
    const PolicyPlan plan = planPolicy(policy, readings.snapshot(), readings.fanKeys());
    for (const PolicyFanPlan& fan : plan.fans) {
        // The key is what a preset of the fan's own names it by.
        services.out << fanTitle(fan.fan.id, fan.fan.name) << " [" << fan.key << "]: "
                     << (fan.mode == FanMode::manual ? fan.preset + ", " + speed(fan.rpm)
                                                     : std::string("left to the firmware"))
                     << "\n";
    }
    // A machine with no controllable fan gets one line, yet the check still succeeds.
    if (plan.fans.empty()) {
        services.out << "This machine has no fan it can control.\n";
    }
    for (const LostCurveSensors& lost : plan.lostSensors) {
        // Only sensor groups whose sensors are all gone are printed.
        if (lost.allGone) {
            services.out << ControlText::curveSensorsGone(lost) << "\n";
        }
    }
    return Exit::success;
}

int show(HelperServices& services) {
    // A missing daemonPolicyStatus is treated like a daemon that does not answer.
    auto answer = services.daemonPolicyStatus ? services.daemonPolicyStatus() : std::nullopt;
    if (!answer) {
        services.out << noDaemon << "\n";
        return Exit::operationFailed;
    }
    PolicyStatus status;
    // A parse error or a conversion failure that throws std::exception ends as operationFailed,
    // with its message on standard error.
    try {
        status = policyStatusFromJson(json::parse(*answer));
    } catch (const std::exception& error) {
        services.err << "Error: the daemon's answer cannot be read: " << error.what() << "\n";
        return Exit::operationFailed;
    }
    if (!status.inEffect) {
        services.out << "System policy: none (" << services.systemPolicyFile << ")\n";
    } else {
        // With an empty pausedBecause, the line ends right after the parenthesis with no ",
        // paused:" part.
        services.out << "System policy: " << status.preset << " (" << services.systemPolicyFile
                     << ")" << (status.pausedBecause.empty() ? "" : ", paused: ")
                     << status.pausedBecause << "\n";
    }
    for (const PolicyFanStatus& fan : status.fans) {
        services.out << fanTitle(fan.index, fan.name) << ": " << sourceName(fan.source);
        if (fan.source == FanSource::policy) {
            services.out << ", " << fan.preset;
            // The target speed is shown only when the daemon gave one.
            if (fan.targetRPM) {
                services.out << ", " << speed(*fan.targetRPM);
            }
        } else if (!fan.preset.empty()) {
            // For a fan the policy does not drive, a nonempty preset is what the policy would run
            // there.
            services.out << " (the policy would run it: " << fan.preset << ")";
        }
        services.out << "\n";
    }
    return Exit::success;
}

int set(const std::string& path, HelperServices& services) {
    // Both ids must be 0, so sudo passes, while a set-user-id copy started by another user does
    // not.
    if (services.effectiveUid != 0 || services.realUid != 0) {
        services.err << setNeedsRoot << "\n";
        return Exit::rejected;
    }
    auto file = readChecked(path, services);
    if (!file) {
        return Exit::rejected;
    }
    // The file's bytes are installed as they were read and checked; a returned error text means
    // the install failed.
    if (auto error = installSystemPolicyFile(services.systemPolicyFile, file->bytes)) {
        services.err << "Error: " << *error << "\n";
        return Exit::operationFailed;
    }
    const SystemPolicy& policy = *file->reading.policy;
    services.out << "Installed " << path << " as " << services.systemPolicyFile
                 << ": the daemon runs it from now on (" << policy.presetTitle(policy.selection())
                 << ").\n";
    return Exit::success;
}

} // namespace

int runPolicyCommand(const std::vector<std::string>& arguments, DirectSMCOperator& smc,
                     HelperServices& services) {
    // A bare "policy" gives an empty verb, which matches no form and gets the usage line.
    const std::string verb = arguments.empty() ? "" : arguments[0];
    const bool withFile = verb == Cmd::policyCheck || verb == Cmd::policySet;
    // For example "policy show x" has two words without taking a file, and "policy check" has one
    // word but needs two; both get the usage line.
    if (arguments.size() != (withFile ? 2u : 1u) || (!withFile && verb != Cmd::policyShow)) {
        services.err << policyUsage << "\n";
        return Exit::rejected;
    }
    if (verb == Cmd::policySet) {
        return set(arguments[1], services);
    }
    // Another user's file is read with that user's rights, never root's.
    if (services.effectiveUid == 0 && services.realUid != 0 &&
        !(services.dropToRealUser && services.dropToRealUser())) {
        services.err << fileNotDropped << "\n";
        return Exit::operationFailed;
    }
    // From here, in a set-user-id run, root has been given up for good, so check reads the file
    // with the user's rights.
    return verb == Cmd::policyCheck ? check(arguments[1], smc, services) : show(services);
}

} // namespace ventoral

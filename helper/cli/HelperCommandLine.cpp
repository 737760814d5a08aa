/*
 * Parses and carries out one helper command line. runHelperCommandLine opens the controller
 * through the injected makeOperator, starts the daemon when given no arguments or the metrics
 * folder flag, and otherwise hands the arguments to runCommand, which dispatches on the first word
 * and writes only to the injected streams. Fan writes first pass refusedToUser (the realUserMay
 * service) and then refusedByThermalHold (the hold, given the CPU package temperature). A
 * set-user-id run, effective id 0 with a nonzero real id, is refused the daemon, the metrics
 * folder, install and uninstall, and must drop to the real user before metrics. Bad usage and
 * refusals mostly end as rejected, and failed writes as operationFailed.
 */
#include "helper/cli/HelperCommandLine.h"

#include "core/helper/HelperProtocol.h"
#include "core/smc/SMCKeys.h"
#include "helper/cli/PolicyCommands.h"
#include "helper/metrics/MetricsExposition.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ventoral {
namespace {

namespace Cmd = HelperProtocol::Command;
namespace Exit = HelperProtocol::ExitStatus;

// Usage lines are printed through usage(), which also gives the exit status.
constexpr const char* setRPMUsage = "Usage: VentoralHelper set-rpm <index> <rpm>";
constexpr const char* setModeUsage = "Usage: VentoralHelper set-mode <index> <mode>";
constexpr const char* setLPMUsage = "Usage: VentoralHelper set-lpm <0|1>";
constexpr const char* installUsage = "Usage: VentoralHelper install [set-lpm <0|1>]";
constexpr const char* daemonUsage = "Usage: VentoralHelper [--metrics-textfile-dir DIR]";
constexpr const char* metricsFolderNeedsRoot =
    "Error: --metrics-textfile-dir may only be given by root, not through this copy's "
    "set-user-id bit.";
constexpr const char* daemonNeedsRoot =
    "Error: the daemon may only be started by root, not through this copy's set-user-id bit.";
constexpr const char* metricsNotDropped =
    "Error: metrics are read with your own rights, and root's could not be given up.";
constexpr const char* calibrateUsage = "Usage: VentoralHelper calibrate [index]";
constexpr const char* calibrateNeedsRoot =
    "Error: calibrate must be run as root (for example through pkexec or sudo).";
constexpr const char* installNeedsRootPrefix = "Error: ";
constexpr const char* installNeedsRootSuffix =
    " must be run by root (for example through pkexec or sudo); this copy's set-user-id bit "
    "does not allow it.";

// Removes one leading plus, which from_chars does not accept; callers compare lengths afterwards
// to tell that a plus was there.
std::string_view withoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

// Returning Exit::rejected lets each caller write `return usage(...)` in one step.
int usage(std::ostream& err, const char* line) {
    err << line << "\n";
    return Exit::rejected;
}

// A manual write the backstop's hold refuses, told on standard error; not a failure of the
// hardware, so it is rejected rather than failed.
bool refusedByThermalHold(std::int64_t index, DirectSMCOperator& smc, HelperServices& services) {
    // Indices isFanIndex does not accept are not checked against the hold here and go on to the
    // write.
    if (!isFanIndex(index)) {
        return false;
    }
    // The temperature is passed as a function reading SMCKey::cpuPackage, so the read happens only
    // if the hold calls it.
    auto refusal =
        services.hold.refusal(index, [&smc] { return smc.readNumber(SMCKey::cpuPackage); });
    if (refusal) {
        services.err << *refusal << "\n";
    }
    return refusal.has_value();
}

// An action the user who started the run may not take, told on standard error.
bool refusedToUser(const char* action, HelperServices& services) {
    // Refusal text is chosen by action: controlFans gets the fan message, and any other action
    // gets the power profile one.
    if (services.realUserMay(action)) {
        return false;
    }
    services.err << (std::string_view(action) == HelperProtocol::Action::controlFans
                         ? HelperProtocol::Reply::notAuthorizedForFans
                         : HelperProtocol::Reply::notAuthorizedForProfile)
                 << "\n";
    return true;
}

int runCommand(const std::vector<std::string>& arguments, DirectSMCOperator& smc,
               HelperServices& services);

// Every fan this program took over goes back as it was.
void handBack(DirectSMCOperator& smc, HelperServices& services) {
    // Each index handBackFans returns gets one line on standard output; when it returns none,
    // nothing is printed.
    for (std::int64_t fan : smc.handBackFans({}, true)) {
        services.out << "Fan " << fan << " handed back\n";
    }
}

// Measures one fan, or every fan whose limits nobody knows, telling each step on standard
// output; an interruption puts the fan back at once.
int calibrate(const std::string* indexArgument, DirectSMCOperator& smc, HelperServices& services) {
    // The index is parsed before the root check, so a bad index gives the usage line even to a
    // user who is not root.
    std::optional<std::int64_t> only;
    if (indexArgument) {
        only = parseIndexArgument(*indexArgument);
        if (!only) {
            return usage(services.err, calibrateUsage);
        }
    }
    // A set-user-id copy passes this check, so the realUserMay check after it is what decides for
    // a user who is not root.
    if (services.effectiveUid != 0) {
        services.err << calibrateNeedsRoot << "\n";
        return Exit::rejected;
    }
    if (refusedToUser(HelperProtocol::Action::controlFans, services)) {
        return Exit::rejected;
    }
    std::vector<std::int64_t> fans;
    if (only) {
        fans.push_back(*only);
    } else {
        // With no index given, only fans that are calibratable and whose limits are assumed are
        // measured; when there are none, the run succeeds with a message.
        for (const FanLimitsInfo& fan : smc.fanLimits()) {
            if (fan.calibratable && fan.source == FanLimitsSource::assumed) {
                fans.push_back(fan.index);
            }
        }
        if (fans.empty()) {
            services.out << "No fan needs calibration.\n";
            return Exit::success;
        }
    }
    bool allSucceeded = true;
    for (std::int64_t index : fans) {
        // A fan the hold refuses is skipped and makes the run fail, but the fans after it are
        // still measured.
        if (refusedByThermalHold(index, smc, services)) {
            allSucceeded = false;
            continue;
        }
        services.out << HelperProtocol::Reply::calibrationStartedPrefix << index << "\n";
        // Nobody left to read the progress (the application quit) ends it as an interruption.
        auto stopped = [&] {
            // `!services.out` becomes true once a write to the output has failed, so a reader who
            // went away stops the calibration as the interrupt does.
            return !services.out || (services.interrupted && services.interrupted());
        };
        auto progress = [&](double fraction, const std::string& message) {
            // The fraction is shown as a rounded percentage: 0.456 prints "46%".
            services.out << "Fan " << index << " " << std::lround(fraction * 100)
                         << "%: " << message << "\n";
            services.out.flush();
        };
        FanCalibrationOutcome outcome = smc.calibrateFan(index, {progress, stopped});
        (outcome.succeeded ? services.out : services.err) << outcome.message << "\n";
        allSucceeded = allSucceeded && outcome.succeeded;
        // After an interruption, no further fan is started; the fan that was interrupted still
        // counts by its own outcome.
        if (stopped()) {
            break;
        }
    }
    // Any refused or failed fan makes the whole run operationFailed, even when the others
    // succeeded.
    return allSucceeded ? Exit::success : Exit::operationFailed;
}

} // namespace

// Traced: "+5" gives 5, "-5" gives -5, "5x" and "" give nothing, and a value beyond 64 bits gives
// nothing through from_chars's range error.
std::optional<std::int64_t> parseIndexArgument(const std::string& text) {
    std::string_view digits = withoutPlus(text);
    // Once the plus is stripped, from_chars would accept "-1", so a minus right after a plus is
    // refused here.
    if (digits.size() != text.size() && !digits.empty() && digits.front() == '-') {
        return std::nullopt; // "+-1"
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// The sign rules match parseIndexArgument; from_chars also accepts "inf" and "nan", which are
// passed on to the write.
std::optional<float> parseSpeedArgument(const std::string& text) {
    std::string_view number = withoutPlus(text);
    if (number.empty() || (number.size() != text.size() && number.front() == '-')) {
        return std::nullopt;
    }
    float value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The end is checked before the error, so "1e50x" is refused even though its number part is
    // out of range.
    if (end != number.data() + number.size()) {
        return std::nullopt;
    }
    // For example "1e50" overflows a float, and strtof turns it into infinity instead of refusing
    // it.
    if (error == std::errc::result_out_of_range) {
        // Well formed but beyond a float: strtof gives infinity or zero, as the write expects.
        return std::strtof(std::string(number).c_str(), nullptr);
    }
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// Only "1", or "true" or "on" in any case, mean on; "0", "yes", "TRUE1" and "" all mean off.
bool parseLowPowerModeValue(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "1" || lower == "true" || lower == "on";
}

int runHelperCommandLine(const std::vector<std::string>& arguments, HelperServices& services) {
    // Every run, "ping" included, starts by opening the controller.
    auto smc = services.makeOperator();
    // The set-user-id case: root's rights, started by another user.
    const bool setUserId = services.effectiveUid == 0 && services.realUid != 0;
    if (arguments.empty()) {
        // It would hold the fans for anyone who started it, and answer to nobody.
        if (setUserId) {
            services.err << daemonNeedsRoot << "\n";
            return Exit::rejected;
        }
        // No folder means the daemon writes metrics to its default one.
        return services.runDaemon(*smc, std::nullopt);
    }
    if (arguments[0] == MetricsTextfile::folderArgument) {
        // The flag must be followed by exactly one folder, and it must not be empty: the flag
        // alone, or with two words after it, gives the usage line.
        if (arguments.size() != 2 || arguments[1].empty()) {
            return usage(services.err, daemonUsage);
        }
        // Root writes there: only root may say where.
        if (setUserId) {
            services.err << metricsFolderNeedsRoot << "\n";
            return Exit::rejected;
        }
        return services.runDaemon(*smc, arguments[1]);
    }
    // The operator's notices are printed after the command whatever its status; the daemon paths
    // above return before this and print none.
    const int status = runCommand(arguments, *smc, services);
    for (const std::string& notice : smc->takeNotices()) {
        services.err << "VentoralHelper: " << notice << "\n";
    }
    return status;
}

namespace {

int runCommand(const std::vector<std::string>& arguments, DirectSMCOperator& smc,
               HelperServices& services) {
    // arguments is never empty here: runHelperCommandLine returned on empty, and the install
    // recursion passes at least two words.
    const std::string& command = arguments[0];
    // A position past the end yields null, so a missing argument becomes a failed parse and then
    // the usage line.
    auto argument = [&](std::size_t i) -> const std::string* {
        return i < arguments.size() ? &arguments[i] : nullptr;
    };

    if (command == Cmd::ping) {
        services.out << "PONG\n";
        return Exit::success;
    }
    if (command == Cmd::status) {
        const bool root = services.effectiveUid == 0;
        services.out << "EUID: " << services.effectiveUid
                     << " | Root: " << (root ? "true" : "false")
                     << " | Fans: " << smc.readFanCount() << "\n";
        // Anyone may read the status line, but the exit status tells whether the run had root.
        return root ? Exit::success : Exit::rejected;
    }
    if (command == Cmd::install || command == Cmd::uninstall) {
        // Installing rewrites root's files and services: the user who asked must be root
        // (pkexec makes it so), not merely this program's set-user-id copy.
        if (services.effectiveUid == 0 && services.realUid != 0) {
            services.err << installNeedsRootPrefix << command << installNeedsRootSuffix << "\n";
            return Exit::rejected;
        }
        if (command == Cmd::uninstall) {
            if (arguments.size() != 1) {
                services.err << "Usage: VentoralHelper uninstall\n";
                return Exit::rejected;
            }
            // Fans are handed back through the callback that uninstall calls, and not before it.
            return services.uninstall([&] { handBack(smc, services); }) ? Exit::success
                                                                        : Exit::rejected;
        }
        // One step as root after installing, in the same run: pkexec then asks once, and only
        // about this program, never about a shell.
        const bool thenSetLowPowerMode =
            arguments.size() == 3 && arguments[1] == Cmd::setLowPowerMode;
        // For example "install set-lpm" alone has two words, so it is neither form and gets the
        // usage line.
        if (arguments.size() != 1 && !thenSetLowPowerMode) {
            return usage(services.err, installUsage);
        }
        if (!services.install()) {
            return Exit::rejected;
        }
        if (!thenSetLowPowerMode) {
            return Exit::success;
        }
        // "install" is dropped and set-lpm runs as its own command, through its own realUserMay
        // check.
        return runCommand({arguments.begin() + 1, arguments.end()}, smc, services);
    }
    if (command == Cmd::setRPM) {
        // With "set-rpm 1", argument 2 is absent, rpm stays empty and the usage line is printed.
        auto index = argument(1) ? parseIndexArgument(*argument(1)) : std::nullopt;
        auto rpm = argument(2) ? parseSpeedArgument(*argument(2)) : std::nullopt;
        if (!index || !rpm) {
            return usage(services.err, setRPMUsage);
        }
        // The check short-circuits: when the user is refused, the hold is not consulted and the
        // temperature is not read.
        if (refusedToUser(HelperProtocol::Action::controlFans, services) ||
            refusedByThermalHold(*index, smc, services)) {
            return Exit::rejected;
        }
        return smc.setFanRPM(*index, *rpm) ? Exit::success : Exit::operationFailed;
    }
    if (command == Cmd::setMode) {
        auto index = argument(1) ? parseIndexArgument(*argument(1)) : std::nullopt;
        auto mode = argument(2) ? parseIndexArgument(*argument(2)) : std::nullopt;
        if (!index || !mode) {
            return usage(services.err, setModeUsage);
        }
        // Only mode 1 is gated by the user and the hold; every other mode goes straight to
        // setFanMode.
        if (*mode == 1 && (refusedToUser(HelperProtocol::Action::controlFans, services) ||
                           refusedByThermalHold(*index, smc, services))) {
            return Exit::rejected;
        }
        return smc.setFanMode(*index, *mode) ? Exit::success : Exit::operationFailed;
    }
    if (command == Cmd::resetAuto) {
        // reset-auto goes through neither the user check nor the hold, and any words after it are
        // not read.
        return smc.resetAllFansToAuto() ? Exit::success : Exit::operationFailed;
    }
    if (command == Cmd::handBack) {
        handBack(smc, services);
        return Exit::success;
    }
    if (command == Cmd::calibrate) {
        // Only the word after "calibrate" is read; any words after it are not looked at.
        return calibrate(argument(1), smc, services);
    }
    if (command == Cmd::metrics) {
        // Besides the word count, a set-user-id run must give up root before reading; a missing
        // dropToRealUser counts as failing to.
        if (arguments.size() != 1) {
            services.err << "Usage: VentoralHelper metrics\n";
            return Exit::rejected;
        }
        // Readings root alone may see (RAPL's energy counters) stay root's.
        if (services.effectiveUid == 0 && services.realUid != 0 &&
            !(services.dropToRealUser && services.dropToRealUser())) {
            services.err << metricsNotDropped << "\n";
            return Exit::operationFailed;
        }
        services.out << services.metrics(smc);
        // The stream's state is checked, so a failed write of the readings ends as
        // operationFailed.
        return services.out ? Exit::success : Exit::operationFailed;
    }
    if (command == Cmd::policy) {
        return runPolicyCommand({arguments.begin() + 1, arguments.end()}, smc, services);
    }
    if (command == Cmd::setLowPowerMode) {
        if (!argument(1)) {
            return usage(services.err, setLPMUsage);
        }
        if (refusedToUser(HelperProtocol::Action::switchPowerProfile, services)) {
            return Exit::rejected;
        }
        // Any value is accepted, since parseLowPowerModeValue takes every unknown word as off.
        return services.setLowPowerMode(parseLowPowerModeValue(*argument(1)))
                   ? Exit::success
                   : Exit::operationFailed;
    }
    services.err << "Unknown command: " << command << "\n";
    return Exit::rejected;
}

} // namespace

} // namespace ventoral

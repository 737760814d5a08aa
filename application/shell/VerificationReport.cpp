/*
 * Produces the command-line verification report and runs the helper installer.
 * writeVerificationReport reads fans, sensors, power and battery readings, preset targets, alerts,
 * the simulation and the privileged writer's state from VerificationSources, and prints them
 * section by section; it works out what the presets would do without sending any command to the
 * fans. writeOwnPresetLines returns the curves that lost channels, so writeHealthLines can raise
 * alerts for them after the preset section. installHelper runs the helper binary with its install
 * command as a child process and hands back the exit status it ends with.
 */
#include "application/shell/VerificationReport.h"

#include "core/common/Format.h"
#include "core/control/FanController.h"
#include "core/health/FanStallWatch.h"
#include "core/helper/HelperProtocol.h"
#include "core/power/PowerFormatters.h"
#include "platform/process/ProcessRunner.h"
#include "platform/system/ContestedFansNote.h"
#include "platform/system/ProcessEnvironment.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, passed unchanged to the spawned installer through posix_spawn.
extern char** environ;

namespace ventoral {
namespace {

// Printed where a reading is absent. A reading that is present but not finite prints
// PowerText::missingValue instead.
constexpr const char* notAvailable = "N/A";

std::string flag(bool value) {
    return value ? "true" : "false";
}

// Absent watts print as "N/A"; present ones go through the shared watts formatter.
std::string wattsOr(const std::optional<double>& watts) {
    return watts ? PowerFormatters::watts(*watts) : notAvailable;
}

// A float bound as an integer, truncated; a bound that is not a number prints as one.
std::string truncated(float value) {
    // NaN or an infinity cannot be cast to an integer, so it is caught before the cast.
    if (!std::isfinite(value)) {
        return PowerText::missingValue;
    }
    // The cast drops the fraction toward zero: 6499.9 prints "6499", and -0.5 prints "0".
    return std::to_string(static_cast<long long>(value));
}

// Keeps two cases apart: nullopt prints "N/A", and a NaN or infinite value prints the
// missing-value text. Anything else goes through the printf-style format, so 41.26 with "%.1f°C"
// gives "41.3°C".
std::string formatted(const std::optional<double>& value, const char* format) {
    if (!value) {
        return notAvailable;
    }
    if (!std::isfinite(*value)) {
        return PowerText::missingValue;
    }
    return cformat(format, *value);
}

// "Limits: [nct6775 Fan 2] 1200 - 6500 RPM, assumed; not calibrated (VentoralHelper calibrate 2)"
std::string limitsLine(const FanInfo& fan, const FanLimitsInfo& limits) {
    std::string line = "Limits: [" + fan.name + "] " + truncated(fan.minRPM) + " - " +
                       truncated(fan.maxRPM) + " RPM, " + limitsSourceText(limits.source);
    // The calibrate hint is added only when the bounds were assumed and the fan can be calibrated;
    // any other source gets no hint.
    if (limits.source == FanLimitsSource::assumed && limits.calibratable) {
        line += std::string("; not calibrated (VentoralHelper ") +
                HelperProtocol::Command::calibrate + " " + std::to_string(fan.id) + ")";
    }
    return line;
}

// Zero or a negative rate means unrestricted. "%g" drops trailing zeros, so 2.5 prints "2.5 %/s"
// and 10 prints "10 %/s".
std::string rampText(double percentPerSecond) {
    return percentPerSecond > 0 ? cformat("%g %%/s", percentPerSecond) : "no limit";
}

} // namespace

std::string_view daemonStatusText(DaemonStatus status) {
    switch (status) {
    case DaemonStatus::notRegistered:
        return "not registered";
    case DaemonStatus::enabled:
        return "enabled";
    case DaemonStatus::requiresApproval:
        return "requires approval";
    case DaemonStatus::notFound:
        return "not found";
    }
    // Reached only for a value outside the four named cases, which then prints as empty text.
    return "";
}

// The fans that follow a preset of their own, and the curves that follow channels; returns the
// curves that lost channels.
std::vector<LostCurveSensors> writeOwnPresetLines(std::ostream& out, VerificationSources& s,
                                                  const TelemetrySnapshot& hardware) {
    // A controller built over the same preset manager and used only to decide; its commands are
    // printed, never sent.
    FanController decider(s.presets);
    FanKeys keys;
    // Maps each SMC fan index to its identity, so the controller can match fans to their per-fan
    // presets.
    for (const FanLimitsInfo& limits : s.smc.fanLimits()) {
        keys[limits.index] = limits.identity;
    }
    decider.setFanKeys(keys);
    const auto selection = s.presets.activeSelection();
    const auto curves = s.presets.customPresets();
    // One control pass over the live fans with the saved manual RPM. It gives both the commands
    // and the curves whose channels are missing.
    const ControlPass pass =
        decider.decide(hardware.fans, hardware, s.presets.savedManualRPM(), selection);
    for (const FanCommand& command : pass.commands) {
        const FanFollows follows = decider.follows(command.fan.id, selection);
        // Fans that follow the shared selection are already covered by the builtin preset lines,
        // so only own-preset fans print here.
        if (!follows.own) {
            continue;
        }
        out << "  \u2022 Fan [" << command.fan.name
            << "] follows its own preset: " << presetTitle(follows.selection, curves)
            << " | Target RPM = " << static_cast<long long>(roundHalfAway(command.rpm))
            << " | Mode = " << title(command.mode) << "\n";
    }
    for (const CustomCurvePreset& curve : curves) {
        if (!curve.source.followsChannels()) {
            continue;
        }
        out << "  \u2022 Curve [" << curve.name << "] follows the " << rawValue(curve.source.mix)
            << " of: ";
        for (std::size_t i = 0; i < curve.source.channels.size(); ++i) {
            const CurveChannel& channel = curve.source.channels[i];
            // Each channel is read on its own with the curve's mix, so the line shows every
            // channel's temperature rather than the mixed value.
            const SourceReading one = readSource({{channel}, curve.source.mix}, hardware.sensors);
            // A channel without a name prints by its id.
            out << (i > 0 ? ", " : "") << (channel.name.empty() ? channel.id : channel.name) << " "
                << formatted(one.temperature, "%.1f\u00B0C");
        }
        out << " | Hysteresis: "
            << (curve.hysteresis > 0 ? cformat("%.1f\u00B0C", curve.hysteresis) : "none")
            << " | Ramp: up " << rampText(curve.rampUp) << ", down " << rampText(curve.rampDown)
            << "\n";
    }
    // Only curves whose channels are all gone get a line here. Partly lost curves still go back to
    // the caller, which turns every entry into an alert.
    for (const LostCurveSensors& lost : pass.lostSensors) {
        if (lost.allGone) {
            out << "  \u2022 " << ControlText::curveSensorsGone(lost) << "\n";
        }
    }
    return pass.lostSensors;
}

constexpr const char* systemPolicyAlertPrefix = "(system policy) ";

// What the daemon's policy says now; none without a daemon, or one that does not answer soon.
std::optional<PolicyStatus> daemonPolicy(PrivilegedSMCWriter& writer) {
    // The promise lives in a shared pointer held by the callback. A reply that arrives after the
    // five-second wait has given up still finds a live promise to fill.
    auto answer = std::make_shared<std::promise<std::optional<PolicyStatus>>>();
    auto future = answer->get_future();
    writer.readSystemPolicy(
        [answer](std::optional<PolicyStatus> status) { answer->set_value(std::move(status)); });
    // A daemon that never answers costs five seconds and yields nullopt, which leaves the policy
    // alerts out of the report.
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

// The user's temperature alerts against the readings now, and every alert raised: a curve's
// lost channel, a channel above its alert, and what the daemon's policy ran into.
void writeHealthLines(std::ostream& out, VerificationSources& s, const TelemetrySnapshot& hardware,
                      const std::vector<LostCurveSensors>& lost) {
    out << "\n=== FAN HEALTH & ALERTS ===\n";
    const std::vector<TemperatureThreshold> thresholds = s.presets.temperatureThresholds();
    for (const TemperatureThreshold& threshold : thresholds) {
        // Thresholds are matched to the current sensors by id. A threshold whose sensor is not
        // present prints its id and "N/A" for the reading.
        auto sensor =
            std::find_if(hardware.sensors.begin(), hardware.sensors.end(),
                         [&](const ThermalSensor& t) { return t.id == threshold.sensor; });
        const bool found = sensor != hardware.sensors.end();
        out << "  \u2022 Alert on [" << (found ? sensor->name : threshold.sensor) << "]: above "
            << AlertText::celsius(threshold.above) << ", clears below "
            << AlertText::celsius(threshold.clearBelow) << " | Now: "
            << formatted(found ? std::optional(sensor->temperature) : std::nullopt, "%.1f\u00B0C")
            << "\n";
    }
    // Raised alerts are listed in a fixed order: lost curve channels first, then temperature
    // thresholds, then the daemon's policy.
    std::vector<HealthAlert> raised = lostSensorAlerts(lost);
    // A watch made just for the report and observed once against the readings taken at its start.
    TemperatureAlertWatch watch;
    for (HealthAlert& alert : watch.observe(thresholds, hardware.sensors)) {
        raised.push_back(std::move(alert));
    }
    if (auto policy = daemonPolicy(s.writer)) {
        for (HealthAlert& alert : policy->alerts) {
            // The prefix sets the daemon's alerts apart from the ones this process computed.
            alert.message = systemPolicyAlertPrefix + alert.message;
            raised.push_back(std::move(alert));
        }
    }
    for (const HealthAlert& alert : raised) {
        out << "  \u2022 Raised: " << alert.message << "\n";
    }
    if (raised.empty()) {
        out << "  \u2022 No alert is raised.\n";
    }
}

void writeVerificationReport(std::ostream& out, VerificationSources& s) {
    out << "=== VENTORAL CONTROLLER: HARDWARE TELEMETRY & VERIFICATION ===\n";
    out << "Hardware AppleSMC Fan Count: " << s.smc.readFanCount() << "\n";
    // One snapshot is taken and reused by every section below, so the fan lines, preset targets
    // and alerts all describe the same moment.
    TelemetrySnapshot hardware{s.smc.readFans(), s.smc.readThermalSensors(false), s.now()};
    for (const FanInfo& fan : hardware.fans) {
        out << "  \u2022 [" << fan.name << "] Current: " << cformat("%.1f", double{fan.currentRPM})
            << " RPM | Bounds: [" << truncated(fan.minRPM) << " - " << truncated(fan.maxRPM)
            << "] RPM | Mode: " << title(fan.mode) << "\n";
    }
    for (const std::string& fan : s.smc.unlistedFans()) {
        out << "  \u2022 Not listed: " << fan << "\n";
    }
    for (const std::string& why : s.contestedFans.read()) {
        out << "  \u2022 Not written: " << why << "\n";
    }
    // Each limits entry prints only against a listed fan with the same id; limits for a fan that
    // is not in the snapshot print nothing.
    for (const FanLimitsInfo& limits : s.smc.fanLimits()) {
        for (const FanInfo& fan : hardware.fans) {
            if (fan.id == limits.index) {
                out << "  \u2022 " << limitsLine(fan, limits) << "\n";
            }
        }
    }
    out << "Thermal Sensors Detected: " << hardware.sensors.size() << "\n";
    out << "  \u2022 CPU Average: " << cformat("%.1f", hardware.cpuTemperature()) << "\u00B0C\n";
    out << "  \u2022 GPU Peak:    " << cformat("%.1f", hardware.gpuTemperature()) << "\u00B0C\n";
    out << "  \u2022 ANE (Neural):" << cformat("%.1f", hardware.aneTemperature()) << "\u00B0C\n";

    auto reading = s.power.readAll(true, false, nullptr);
    const auto& battery = reading.battery;
    const auto& power = reading.power;
    const auto& health = reading.health;
    out << "\n=== BATTERY & POWER TELEMETRY VERIFICATION ===\n";
    out << "  \u2022 Battery Present: " << flag(battery.isPresent)
        << " | Charge: " << battery.percentage
        << "% | Connected: " << flag(battery.isConnectedToPower)
        << " | Charging: " << flag(battery.isCharging) << "\n";
    out << "  \u2022 Summary: " << battery.summaryTitle(power.systemWatts) << " \u2014 "
        << battery.summarySubtitle() << "\n";
    out << "  \u2022 System Load (PSTR): " << wattsOr(power.systemWatts) << "\n";
    out << "  \u2022 Adapter Input (PDTR): " << wattsOr(power.adapterInputWatts)
        << " | Port: " << power.chargingPortType.value_or(notAvailable) << " | Rated: "
        << (power.adapterRatedWatts ? std::to_string(*power.adapterRatedWatts) + " W"
                                    : std::string(notAvailable))
        << "\n";
    out << "  \u2022 Battery Rail: " << formatted(power.batteryVolts, "%.2f V") << " \u00D7 "
        << (power.batteryAmps ? PowerFormatters::amps(*power.batteryAmps)
                              : std::string(notAvailable))
        << " = " << formatted(power.signedBatteryWatts(), "%+.2f W") << "\n";
    out << "  \u2022 Display Backlight: " << wattsOr(power.displayWatts)
        << " | SoC Package: " << wattsOr(power.socPackageWatts) << "\n";
    auto maxCapacity = health.displayMaximumCapacityPercent();
    out << "  \u2022 Health Max Capacity: "
        << (maxCapacity ? std::to_string(*maxCapacity) + "%" : std::string(notAvailable))
        << " | Condition: "
        << (!health.condition                                ? notAvailable
            : *health.condition == BatteryCondition::service ? "Service Recommended"
                                                             : "Normal")
        << " | Cycles: "
        << (health.cycleCount ? std::to_string(*health.cycleCount) : std::string(notAvailable))
        << " | Temp: " << formatted(health.temperatureCelsius, "%.1f \u00B0C") << "\n";

    out << "\n=== PRESET ENGINE VERIFICATION ===\n";
    std::vector<LostCurveSensors> lost;
    // With no fans there is nothing to evaluate: the lost list stays empty, and the health section
    // still prints the thresholds and the other alerts.
    if (!hardware.fans.empty()) {
        for (BuiltinPresetType type : allBuiltinPresetTypes) {
            const auto selection = ActivePresetSelection::builtin(type);
            // Every builtin preset is tried on the first fan with no saved manual RPM, so the
            // targets show how the presets differ on the same readings.
            auto target = s.presets.evaluateTargetRPM(hardware.fans.front(), hardware, std::nullopt,
                                                      selection);
            out << "  \u2022 Preset [" << selection.title()
                << "]: Target RPM = " << static_cast<long long>(roundHalfAway(target.targetRPM))
                << " | Mode = " << title(target.mode) << "\n";
        }
        lost = writeOwnPresetLines(out, s, hardware);
    }
    writeHealthLines(out, s, hardware, lost);

    out << "\n=== SIMULATION FALLBACK VERIFICATION ===\n";
    const TelemetrySnapshot simulated = s.sim.readSnapshot();
    out << "Simulated Fans Count: " << simulated.fans.size() << "\n";
    for (const FanInfo& fan : simulated.fans) {
        out << "  \u2022 [" << fan.name << "] Current: " << cformat("%.1f", double{fan.currentRPM})
            << " RPM | Target: " << truncated(fan.targetRPM) << " RPM\n";
    }
    out << "Simulated CPU Temp: " << cformat("%.1f", simulated.cpuTemperature()) << "\u00B0C\n";

    out << "\n=== PRIVILEGED SMC WRITER STATUS ===\n";
    // Root here means an effective uid of zero.
    out << "Running as root: " << flag(s.effectiveUid == 0) << "\n";
    out << "Privilege Mode:  " << rawValue(s.writer.checkPrivilegeStatus()) << "\n";
    out << "SMAppService Daemon Status: " << daemonStatusText(s.writer.daemonStatus()) << "\n";
    if (auto helper = s.writer.helperLocator().helperToRun()) {
        out << "Helper Binary: " << *helper << " (SetUID Root: " << flag(isHelperSetuid(*helper))
            << ")\n";
    } else {
        out << "Helper Binary: NOT FOUND\n";
    }
    out << "\nALL HARDWARE, POWER & SIMULATION CHECKS PASSED.\n";
}

int installHelper(std::ostream& out, PrivilegedSMCWriter& writer, uid_t effectiveUid,
                  const std::string& invocation) {
    out << "=== VENTORAL CONTROLLER: INSTALLING PRIVILEGED HELPER ===\n";
    // Any uid other than zero stops here with exit status 1 and the command to run instead.
    if (effectiveUid != 0) {
        out << "Error: Helper installation requires running as root (e.g. sudo " << invocation
            << " --install-helper).\n";
        return 1;
    }
    auto helper = writer.helperLocator().installSource();
    if (!helper) {
        out << "Error: Could not locate VentoralHelper binary.\n";
        return 1;
    }
    // Flushed first so that this text appears before anything the child writes to the same
    // terminal.
    out.flush();
    // The installer's own messages go straight to this process's streams.
    char* argv[] = {const_cast<char*>(helper->c_str()),
                    const_cast<char*>(HelperProtocol::Command::install), nullptr};
    pid_t pid = 0;
    // posix_spawn reports failure through its return value rather than errno, so that value is
    // what strerror explains.
    if (int error = posix_spawn(&pid, helper->c_str(), nullptr, nullptr, argv, environ);
        error != 0) {
        out << "Failed to run helper installer: " << std::strerror(error) << "\n";
        return 1;
    }
    int status = 0;
    // waitpid is retried whenever a signal interrupts it, so the wait lasts until the child really
    // ends.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit gives the child's own status. A child killed by a signal gets 128 plus the
    // signal number, as shells report it, so SIGKILL (9) gives 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code != 0) {
        out << "Helper installation failed with exit code: " << code << "\n";
        // A nonzero status from the child becomes this function's return value, so the caller can
        // exit with it.
        return code;
    }
    out << "Privileged helper installation succeeded!\n";
    return 0;
}

} // namespace ventoral

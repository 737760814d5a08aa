#pragma once

#include "core/control/ThermalPolicy.h"

#include <cstdint>
#include <string>

// The helper's D-Bus interface and command line, as both programs see them.
namespace ventoral::HelperProtocol {

inline constexpr const char* busName = "com.tesvane.smchelper";
inline constexpr const char* objectPath = "/com/tesvane/smchelper";
inline constexpr const char* interfaceName = "com.tesvane.SMCHelperProtocol";
// How long the daemon waits for polkit's answer, an administrator's prompt included.
inline constexpr int promptSeconds = 60;

// The polkit actions a caller needs: an active local session is allowed without a prompt, anyone
// else needs an administrator's password. Ping and handing fans back need nothing.
namespace Action {
inline constexpr const char* controlFans = "com.tesvane.smchelper.control-fans";
inline constexpr const char* switchPowerProfile = "com.tesvane.smchelper.switch-power-profile";
// Changing how the fans run for everyone: an administrator's password, kept for a while.
inline constexpr const char* setSystemPolicy = "com.tesvane.smchelper.set-system-policy";
// pkexec's prompt for running the helper itself (installing it, or a step as root).
inline constexpr const char* installHelper = "com.tesvane.smchelper.install";
} // namespace Action

namespace Command {
inline constexpr const char* ping = "ping";
inline constexpr const char* status = "status";
inline constexpr const char* install = "install";
// Undoes install: the unit stopped and disabled, the fans handed back, the files removed.
inline constexpr const char* uninstall = "uninstall";
inline constexpr const char* setRPM = "set-rpm";
inline constexpr const char* setMode = "set-mode";
inline constexpr const char* resetAuto = "reset-auto";
inline constexpr const char* setLowPowerMode = "set-lpm";
// Hands back only the fans this program took over (the unit's last step after any stop).
inline constexpr const char* handBack = "hand-back";
// Measures the limits of one fan, or of every fan that needs it.
inline constexpr const char* calibrate = "calibrate";
// Prints the machine's readings once in Prometheus's text format.
inline constexpr const char* metrics = "metrics";
// The system policy: "policy check FILE", "policy show", "policy set FILE".
inline constexpr const char* policy = "policy";
inline constexpr const char* policyCheck = "check";
inline constexpr const char* policyShow = "show";
inline constexpr const char* policySet = "set";
} // namespace Command

// Why the daemon handed a client's fans back, as its FansHandedBack signal says.
namespace HandBackReason {
inline constexpr const char* clientLeft = "client-left";
inline constexpr const char* sleep = "sleep";
inline constexpr const char* stop = "stop";
inline constexpr const char* thermalBackstop = "thermal-backstop";
} // namespace HandBackReason

namespace ExitStatus {
inline constexpr int success = 0;
inline constexpr int rejected = 1; // unknown command, bad argument, failed install, no root
inline constexpr int operationFailed = 2;
} // namespace ExitStatus

namespace Reply {
inline constexpr const char* pingPrefix = "VentoralHelper daemon online (euid: ";
inline constexpr const char* rpmFailedPrefix = "Direct SMC write failed for fan ";
inline constexpr const char* modeFailedPrefix = "Direct SMC mode write failed for fan ";
inline constexpr const char* resetFailed = "Reset auto failed";
// A request still waiting for authorization when the same client handed its fan back.
inline constexpr const char* overtakenByHandBack =
    "Not done: the fan was handed back to automatic control before this was authorized";
inline constexpr const char* lowPowerModeFailed = "Failed to update Low Power Mode via pmset";
inline constexpr const char* notAuthorizedForFans =
    "Not authorized to control the fans: that needs an active local session or an "
    "administrator's password";
inline constexpr const char* notAuthorizedForProfile =
    "Not authorized to switch the power profile: that needs an active local session or an "
    "administrator's password";
inline std::string thermalHold(std::int64_t fan) {
    return "Fan " + std::to_string(fan) + " stays under automatic control: the CPU reached " +
           ThermalPolicy::degrees(ThermalPolicy::tripCelsius) +
           " while it was held manually. Manual control returns once the CPU is below " +
           ThermalPolicy::degrees(ThermalPolicy::rearmCelsius) + ".";
}
inline constexpr const char* calibrationStartedPrefix = "Calibrating fan ";
inline constexpr const char* calibrationBusyPrefix = "A calibration is already running for fan ";
inline constexpr const char* calibratingPrefix = "Fan ";
inline constexpr const char* calibratingSuffix =
    " is being calibrated: it goes back to its own control when that ends";
inline constexpr const char* calibrationUnavailable = "Calibration is not available";
inline constexpr const char* notAuthorizedForPolicy =
    "Not authorized to set the system's fan policy: that needs an administrator's password";
inline constexpr const char* invalidPolicyPrefix = "The policy is not valid: ";
inline constexpr const char* policyUnavailable = "This helper does not run a system policy";
} // namespace Reply

} // namespace ventoral::HelperProtocol

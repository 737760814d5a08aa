#pragma once

#include <string>
#include <utility>

namespace ventoral {

// Where the helper's own install puts its files on a real system (the self-installed layout),
// and what both layouts share.
namespace InstalledPath {
inline constexpr const char* unitName = "com.tesvane.smchelper.service";
inline constexpr const char* daemonBinary = "/usr/local/libexec/com.tesvane.smchelper";
inline constexpr const char* commandBinary = "/usr/local/bin/VentoralHelper";
inline constexpr const char* unitFile = "/etc/systemd/system/com.tesvane.smchelper.service";
inline constexpr const char* busPolicyFile = "/etc/dbus-1/system.d/com.tesvane.smchelper.conf";
// polkit reads actions from this one folder only, so both layouts put them here.
inline constexpr const char* polkitActionsFile =
    "/usr/share/polkit-1/actions/com.tesvane.smchelper.policy";
inline constexpr const char* sudo = "/usr/bin/sudo";
inline constexpr const char* pkexec = "/usr/bin/pkexec";
// The daemon's runtime folder (the unit's RuntimeDirectory): what it must remember of the fans.
inline constexpr const char* runtimeFolderName = "ventoral";
inline constexpr const char* runtimeFolder = "/run/ventoral";
// The daemon's state folder (the unit's StateDirectory): what it measured of the fans, kept
// across boots and readable by the application.
inline constexpr const char* stateFolderName = "ventoral";
inline constexpr const char* stateFolder = "/var/lib/ventoral";
inline constexpr const char* fanCalibrationFileName = "fan-calibration.json";
// The administrator's folder (the unit's ConfigurationDirectory), where the system policy is.
inline constexpr const char* configurationFolderName = "ventoral";
} // namespace InstalledPath

// Where a distribution package puts them: its policy forbids /usr/local and /etc/systemd/system.
namespace PackagedPath {
inline constexpr const char* daemonBinary = VENTORAL_PACKAGED_DAEMON_PATH;
inline constexpr const char* commandBinary = VENTORAL_PACKAGED_HELPER_PATH;
inline constexpr const char* unitFile = "/lib/systemd/system/com.tesvane.smchelper.service";
inline constexpr const char* busPolicyFile =
    "/usr/share/dbus-1/system.d/com.tesvane.smchelper.conf";
} // namespace PackagedPath

// The installed paths as both programs see them; every path sits under `prefix` (empty on a
// real system, a folder in tests).
struct InstallLayout {
    enum class Kind { selfInstalled, packaged };

    std::string prefix;
    Kind kind = Kind::selfInstalled;

    static InstallLayout packaged(std::string prefix) {
        return {std::move(prefix), Kind::packaged};
    }

    // The paths as the installed files name them, without the prefix.
    const char* installedDaemonBinary() const;
    const char* installedCommandBinary() const;

    std::string daemonBinary() const { return prefix + installedDaemonBinary(); }
    std::string commandBinary() const { return prefix + installedCommandBinary(); }
    std::string unitFile() const;
    std::string policyFile() const;
    std::string polkitFile() const { return prefix + InstalledPath::polkitActionsFile; }
    // The system's fan policy, which the daemon runs from boot.
    std::string systemPolicyFile() const;
    std::string sudo() const { return prefix + InstalledPath::sudo; }
    std::string pkexec() const { return prefix + InstalledPath::pkexec; }
    // systemctl where it is installed, looked up inside the prefix too so tests can put a fake
    // one there.
    std::string systemctl() const;

    friend bool operator==(const InstallLayout&, const InstallLayout&) = default;
};

} // namespace ventoral

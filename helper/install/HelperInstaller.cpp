/*
 * Builds the texts of the systemd unit, the D-Bus bus policy and the polkit actions, and installs
 * or removes the helper with them. Installing runs only as effective root: it copies the running
 * executable to both binary paths through a temporary file and a rename, makes both set-user-id
 * root, writes the three configuration files atomically, then asks systemctl to reload and start
 * the unit. Removing stops and disables the unit first, hands the fans back, deletes the files and
 * re-enables a packaged unit that our removal uncovers. Both leave the polkit file alone where a
 * packaged helper exists under the same prefix, and systemctl failures only warn.
 */
#include "helper/install/HelperInstaller.h"

#include "core/helper/HelperProtocol.h"
#include "helper/metrics/MetricsExposition.h"
#include "platform/files/AtomicFile.h"
#include "platform/process/ProcessRunner.h"
#include "platform/sysfs/SysfsFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ventoral {
namespace {

namespace fs = std::filesystem;

// Prefix of every failed file step's message; the failing call's own error text follows it.
constexpr const char* installFailed = "Installation failed: ";

// Compares the resolved paths, so a link to the source counts as the source itself; when either
// path fails to resolve the answer is false, so the copy goes ahead.
bool sameFile(const std::string& a, const std::string& b) {
    auto ra = sysfs::resolve(a);
    auto rb = sysfs::resolve(b);
    return ra && rb && *ra == *rb;
}

} // namespace

// Type=dbus makes systemd count the unit started once the bus name is taken, and ExecStopPost runs
// the hand-back command after each stop, a crash included. ProtectSystem=strict makes the file
// system read-only for the daemon, so ReadWritePaths lists where it may write: /sys, the runtime
// folder and the metrics folder, whose leading '-' lets the unit start when that folder is
// missing.
std::string systemdUnitText(const std::string& daemon) {
    return std::string(R"([Unit]
Description=Ventoral fan control helper
After=dbus.service
Requires=dbus.service

[Service]
Type=dbus
BusName=)") +
           HelperProtocol::busName + R"(
ExecStart=)" +
           daemon + R"(
ExecStopPost=)" +
           daemon + " " + HelperProtocol::Command::handBack + R"(
ExecReload=/bin/kill -HUP $MAINPID
Restart=always
RestartSec=2
RuntimeDirectory=)" +
           InstalledPath::runtimeFolderName + R"(
RuntimeDirectoryMode=0700
RuntimeDirectoryPreserve=yes
StateDirectory=)" +
           InstalledPath::stateFolderName + R"(
StateDirectoryMode=0755
ConfigurationDirectory=)" +
           InstalledPath::configurationFolderName + R"(
ConfigurationDirectoryMode=0755
ProtectSystem=strict
ReadWritePaths=/sys )" +
           InstalledPath::runtimeFolder + R"(
ReadWritePaths=-)" +
           MetricsTextfile::defaultFolder +
           R"(
ProtectHome=yes
PrivateTmp=yes
PrivateDevices=yes
NoNewPrivileges=yes
CapabilityBoundingSet=CAP_DAC_OVERRIDE
IPAddressDeny=any
RestrictAddressFamilies=AF_UNIX
ProtectKernelModules=yes
ProtectControlGroups=yes
ProtectClock=yes
ProtectHostname=yes
LockPersonality=yes
MemoryDenyWriteExecute=yes
RestrictRealtime=yes
RestrictNamespaces=yes
SystemCallArchitectures=native

[Install]
WantedBy=multi-user.target
)";
}

// Root may own the name and send to it; everyone else is denied ownership and may send only to the
// helper's interface and the standard introspection and peer interfaces.
std::string dbusPolicyText() {
    const std::string name = HelperProtocol::busName;
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <policy user="root">
    <allow own=")") +
           name + R"("/>
    <allow send_destination=")" +
           name + R"("/>
  </policy>
  <policy context="default">
    <deny own=")" +
           name + R"("/>
    <allow send_destination=")" +
           name + R"("
           send_interface=")" +
           HelperProtocol::interfaceName + R"("/>
    <allow send_destination=")" +
           name + R"("
           send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination=")" +
           name + R"("
           send_interface="org.freedesktop.DBus.Peer"/>
  </policy>
</busconfig>
)";
}

std::string polkitActionsText(const std::string& helperCommand) {
    // Builds one action: other users and inactive sessions need an administrator's password, an
    // active session gets `activeSession` ("yes" unless given), and `annotations` is inserted
    // verbatim before the closing tag.
    auto action = [](const char* id, const char* description, const char* message,
                     const char* activeSession = "yes", const std::string& annotations = "") {
        return std::string("  <action id=\"") + id + R"(">
    <description>)" +
               description + R"(</description>
    <message>)" +
               message + R"(</message>
    <defaults>
      <allow_any>auth_admin</allow_any>
      <allow_inactive>auth_admin</allow_inactive>
      <allow_active>)" +
               activeSession + R"(</allow_active>
    </defaults>
)" + annotations +
               "  </action>\n";
    };
    // pkexec picks the action whose exec.path is the program it runs.
    const std::string execAnnotation =
        "    <annotate key=\"org.freedesktop.policykit.exec.path\">" + helperCommand +
        "</annotate>\n";
    // Fan control and Low Power Mode are allowed to an active session outright; the system policy
    // and the install ask an active session for an administrator's password, which auth_admin_keep
    // lets stand for a short while. Only the install action carries the exec.path annotation.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE policyconfig PUBLIC "-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd">
<policyconfig>
  <vendor>Ventoral</vendor>
)") +
           action(HelperProtocol::Action::controlFans, "Control the fans",
                  "Authentication is required to set the speed of the fans") +
           action(HelperProtocol::Action::switchPowerProfile, "Switch Low Power Mode",
                  "Authentication is required to switch Low Power Mode") +
           action(HelperProtocol::Action::setSystemPolicy, "Set the system's fan policy",
                  "Authentication is required to change how the fans run for everyone on this "
                  "machine, from boot",
                  "auth_admin_keep") +
           action(HelperProtocol::Action::installHelper, "Install the Ventoral fan control helper",
                  "Authentication is required to install Ventoral's fan control helper, so that "
                  "Ventoral Controller can set the speed of the fans",
                  "auth_admin_keep", execAnnotation) +
           "</policyconfig>\n";
}

bool installHelperFiles(const InstallEnvironment& env) {
    const InstallLayout& layout = env.layout;
    // Checked by effective id, so a set-user-id run passes; nothing is touched before the check.
    if (env.effectiveUid != 0) {
        env.err << "Error: Helper installation requires root privileges.\n";
        return false;
    }
    // The sameFile check below then compares real paths; where resolving fails, the path as given
    // is used.
    const std::string source = sysfs::resolve(env.sourceExecutable).value_or(env.sourceExecutable);

    // Every parent folder is made before any file is written; an existing folder is no error, so a
    // reinstall passes this loop.
    for (const std::string& file : {layout.daemonBinary(), layout.commandBinary(),
                                    layout.unitFile(), layout.policyFile(), layout.polkitFile()}) {
        std::error_code error;
        fs::create_directories(fs::path(file).parent_path(), error);
        if (error) {
            env.err << installFailed << error.message() << "\n";
            return false;
        }
    }

    // Both binaries get the same executable. When a destination already is the source, as when
    // reinstalling from the installed copy, the copy is skipped and only owner and mode are set
    // again.
    for (const std::string& destination : {layout.daemonBinary(), layout.commandBinary()}) {
        if (!sameFile(destination, source)) {
            // Same folder as the destination, so the rename stays on one file system and swaps the
            // file in one step. For a destination "helper" and process id 4242 the name is
            // "helper.tmp.4242".
            const std::string temporary = destination + ".tmp." + std::to_string(env.processId);
            std::error_code error;
            // Clears a leftover of an earlier run with the same id; a missing file is expected
            // here, so its error is dropped before the copy.
            fs::remove(temporary, error);
            error.clear();
            fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
            if (!error) {
                fs::rename(temporary, destination, error); // replaces an existing file at once
            }
            if (error) {
                fs::remove(temporary, error);
                env.err << installFailed << error.message() << "\n";
                return false;
            }
        }
        // The owner is set before the mode, because changing the owner can clear the set-user-id
        // bit.
        if (::chown(destination.c_str(), 0, 0) != 0) {
            env.err << "Failed to chown root:wheel " << destination << "\n";
            return false;
        }
        // 04755 is set-user-id plus rwx for the owner and r-x for the rest, so any user's run has
        // effective uid root.
        if (::chmod(destination.c_str(), 04755) != 0) {
            env.err << "Failed to chmod 4755 " << destination << "\n";
            return false;
        }
    }

    // A package's polkit actions share the path; theirs name the package's helper, and stay.
    const bool packageInstalled = fs::exists(InstallLayout::packaged(layout.prefix).daemonBinary());
    // Each text is written atomically with mode 0644, so a reader never sees half a file; failing
    // to set root as owner afterwards is ignored.
    for (const auto& [path, text] : {std::pair{layout.unitFile(), systemdUnitText()},
                                     std::pair{layout.policyFile(), dbusPolicyText()},
                                     std::pair{layout.polkitFile(), polkitActionsText()}}) {
        if (packageInstalled && path == layout.polkitFile()) {
            continue;
        }
        std::string error;
        if (!writeFileAtomically(path, text, 0644, &error)) {
            env.err << installFailed << error << "\n";
            return false;
        }
        (void)::chown(path.c_str(), 0, 0);
    }

    // daemon-reload makes systemd read the unit just written; its output is discarded.
    const std::string systemctl = layout.systemctl();
    auto reload = runProgram(systemctl, {"daemon-reload"}, ProcessOutput::discard);
    if (!reload.started) {
        env.err << "systemctl could not be started (" << systemctl
                << "): the daemon was not started; the helper command works without it.\n";
    } else {
        // When enable --now fails, a restart is tried; only when both fail is a warning printed.
        // None of these outcomes changes the result, which depends on the file steps alone.
        auto enable = runProgram(systemctl, {"enable", "--now", InstalledPath::unitName},
                                 ProcessOutput::inherit);
        if (!enable.succeeded()) {
            auto restart =
                runProgram(systemctl, {"restart", InstalledPath::unitName}, ProcessOutput::inherit);
            if (!restart.succeeded()) {
                env.err << "systemctl could not start " << InstalledPath::unitName
                        << "; the helper command works without it.\n";
            }
        }
    }
    env.out << "VentoralHelper installed successfully to " << layout.daemonBinary()
            << " with setuid root.\n";
    return true;
}

bool uninstallHelperFiles(const InstallEnvironment& env,
                          const std::function<void()>& handBackFans) {
    const InstallLayout& layout = env.layout;
    if (env.effectiveUid != 0) {
        env.err << "Error: Helper removal requires root privileges.\n";
        return false;
    }
    const std::string systemctl = layout.systemctl();
    // Stops the daemon while its binary still exists, so the unit's stop step can still run it. A
    // systemctl that cannot start only warns, and removal goes on.
    auto disable = runProgram(systemctl, {"disable", "--now", InstalledPath::unitName},
                              ProcessOutput::inherit);
    if (!disable.started) {
        env.err << "systemctl could not be started (" << systemctl
                << "): the daemon, if it runs, was not stopped.\n";
    }
    handBackFans(); // what one-shot commands took over; the daemon's stop gave back its own

    // The packaged layout under the same prefix; its daemon binary's presence decides both the
    // polkit file and the re-enable below.
    const InstallLayout packaged = InstallLayout::packaged(layout.prefix);
    const bool packageInstalled = fs::exists(packaged.daemonBinary());
    std::vector<std::string> files = {layout.daemonBinary(), layout.commandBinary(),
                                      layout.unitFile(), layout.policyFile()};
    if (!packageInstalled) {
        files.push_back(layout.polkitFile()); // else it is the package's too
    }
    bool removedAll = true;
    for (const std::string& file : files) {
        std::error_code error;
        // remove returns false with no error for a file already gone, which is neither reported
        // nor counted as a failure; a real error clears removedAll, but the loop still tries the
        // remaining files.
        if (fs::remove(file, error)) {
            env.out << "Removed " << file << "\n";
        } else if (error) {
            env.err << "Failed to remove " << file << ": " << error.message() << "\n";
            removedAll = false;
        }
    }
    // Only when systemctl could be started at the first step: the reload drops our removed unit,
    // and the packaged unit, under the same name, is enabled and started where its file exists.
    // Neither call's result is checked.
    if (disable.started) {
        runProgram(systemctl, {"daemon-reload"}, ProcessOutput::discard);
        if (packageInstalled && fs::exists(packaged.unitFile())) {
            runProgram(systemctl, {"enable", "--now", InstalledPath::unitName},
                       ProcessOutput::inherit);
        }
    }
    if (removedAll) {
        env.out << "VentoralHelper uninstalled.\n";
    }
    // True only when each listed file is gone; systemctl failures never make it false.
    return removedAll;
}

} // namespace ventoral

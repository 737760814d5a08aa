/*
 * Tests the helper's installer and uninstaller against a throwaway prefix, covering file modes,
 * file contents, the systemctl calls it makes and how it fails. Installation builds a temporary
 * folder, an InstallLayout rooted in it and a source script, then hands them to installHelperFiles
 * with a chosen euid, the number 4242 and two string streams. The number 4242 shows up as the
 * ".tmp.4242" suffix of the temporary copies. The fake systemctl appends each call to
 * systemctl.log under the prefix, so a test can compare the exact call sequence. Tests that must
 * create setuid-root files skip unless the process is root, while the text-only checks run as
 * anyone.
 */
#include "helper/install/HelperInstaller.h"

#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::writeScript;

// A systemctl that logs its arguments under the prefix (it starts with an empty environment,
// so the prefix comes from its own path) and fails "enable" when told to by a marker file.
void installFakeSystemctl(const std::string& prefix) {
    // ${HOME-unset} prints "unset" only when HOME is absent from the environment, so every logged
    // line shows whether the installer cleared it. Creating an enable-fails file under the prefix
    // makes "enable" exit 1, which lets a test drive the installer's fallback.
    writeScript(prefix + "/usr/bin/systemctl", R"(prefix="${0%/usr/bin/systemctl}"
echo "$* HOME=${HOME-unset}" >> "$prefix/systemctl.log"
if [ "$1" = enable ] && [ -e "$prefix/enable-fails" ]; then exit 1; fi
exit 0
)");
}

// Member order matters: folder comes first, so the default initializers of layout and source can
// call folder.path() on a folder that already exists.
struct Installation {
    TemporaryFolder folder;
    InstallLayout layout{folder.path()};
    std::string source = folder.path() + "/build/VentoralHelper";
    // These capture the installer's user-facing messages, which the tests compare verbatim.
    std::ostringstream out, err;

    Installation() { writeScript(source, "echo helper\n"); }
    // euid defaults to 0, so the root check passes. An empty from means the fixture's own source
    // script.
    bool install(uid_t euid = 0, std::string from = "") {
        return installHelperFiles({layout, from.empty() ? source : from, euid, 4242, err, out});
    }
    std::string log() const { return testing::readFile(folder.path() + "/systemctl.log"); }
};

// Checks the real process, not the euid passed to the installer, because chown to root and the
// setuid bit need real privileges.
bool rootRun() {
    return geteuid() == 0;
}

TEST(HelperInstaller, InstallsBothCopiesSetuidRootAndStartsTheUnit) {
    if (!rootRun()) {
        GTEST_SKIP() << "installing needs root";
    }
    Installation i;
    installFakeSystemctl(i.layout.prefix);
    ASSERT_TRUE(i.install()) << i.err.str();

    for (const std::string& copy : {i.layout.daemonBinary(), i.layout.commandBinary()}) {
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0) << copy;
        // Masking with 07777 keeps the setuid, setgid and sticky bits along with the permissions.
        // 04755 is setuid plus rwxr-xr-x.
        EXPECT_EQ(st.st_mode & 07777, 04755u) << copy;
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(testing::readFile(copy), testing::readFile(i.source));
        // The copy goes through this temporary name, and none of it may remain after a successful
        // install.
        EXPECT_FALSE(fs::exists(copy + ".tmp.4242"));
    }
    // Each generated text file must match its generator byte for byte and be world-readable but
    // not executable, that is 0644.
    for (const auto& [file, text] : {std::pair{i.layout.unitFile(), systemdUnitText()},
                                     std::pair{i.layout.policyFile(), dbusPolicyText()},
                                     std::pair{i.layout.polkitFile(), polkitActionsText()}}) {
        EXPECT_EQ(testing::readFile(file), text);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
    // The order matters: systemd must reread unit files before enabling the new unit.
    EXPECT_EQ(i.log(), "daemon-reload HOME=unset\n"
                       "enable --now com.tesvane.smchelper.service HOME=unset\n");
    EXPECT_EQ(i.out.str(), "VentoralHelper installed successfully to " + i.layout.prefix +
                               "/usr/local/libexec/com.tesvane.smchelper with setuid root.\n");
    EXPECT_EQ(i.err.str(), "");
}

// Checks only the generated text, so it needs no root and no prefix.
TEST(HelperInstaller, UnitRunsTheDaemonCopyAndPolicyGuardsTheName) {
    const std::string unit = systemdUnitText();
    EXPECT_NE(unit.find("\nExecStart=/usr/local/libexec/com.tesvane.smchelper\n"),
              std::string::npos);
    EXPECT_NE(unit.find("\nRestart=always\n"), std::string::npos);
    // Even a killed daemon leaves the fans automatic.
    EXPECT_NE(unit.find("\nExecStopPost=/usr/local/libexec/com.tesvane.smchelper hand-back\n"),
              std::string::npos);
    EXPECT_NE(unit.find("\nWantedBy=multi-user.target\n"), std::string::npos);
    EXPECT_NE(unit.find("\nBusName=com.tesvane.smchelper\n"), std::string::npos);
    // The measured fan limits outlive boots, and the application reads them as its user.
    EXPECT_NE(unit.find("\nStateDirectory=ventoral\nStateDirectoryMode=0755\n"), std::string::npos);
    // node_exporter's textfile folder, where it is there: the unit starts where it is not.
    EXPECT_NE(unit.find("\nReadWritePaths=-/var/lib/prometheus/node-exporter\n"),
              std::string::npos);
    EXPECT_NE(unit.find("\nProtectSystem=strict\n"), std::string::npos);
    // The system policy: its folder is the daemon's to read and to write (SetSystemPolicy),
    // and systemctl reload has it read again.
    EXPECT_NE(unit.find("\nConfigurationDirectory=ventoral\nConfigurationDirectoryMode=0755\n"),
              std::string::npos);
    EXPECT_NE(unit.find("\nExecReload=/bin/kill -HUP $MAINPID\n"), std::string::npos);
    const std::string policy = dbusPolicyText();
    EXPECT_NE(policy.find("<policy user=\"root\">\n    <allow own=\"com.tesvane.smchelper\"/>"),
              std::string::npos);
    EXPECT_NE(policy.find("<deny own=\"com.tesvane.smchelper\"/>"), std::string::npos);
}

TEST(HelperInstaller, PolkitActionsAllowTheActiveSessionAndAskEveryoneElse) {
    testing::TemporaryFolder folder;
    const std::string file = folder.path() + "/com.tesvane.smchelper.policy";
    std::ofstream(file) << polkitActionsText();
    // Validates against polkit's DTD with the system's xmllint, so it needs both to be present on
    // the machine.
    auto lint = testing::runCommand({"/usr/bin/xmllint", "--noout", "--dtdvalid",
                                     "/usr/share/polkit-1/policyconfig-1.dtd", file});
    EXPECT_EQ(lint.exitStatus, 0) << lint.err;
    const std::string text = polkitActionsText();
    for (const char* action :
         {"com.tesvane.smchelper.control-fans", "com.tesvane.smchelper.switch-power-profile"}) {
        const auto at = text.find(std::string("<action id=\"") + action + "\">");
        ASSERT_NE(at, std::string::npos) << action;
        // The body runs from the action's opening tag to its first "</action>", so each search
        // below stays within one action. If the closing tag were absent, find would return npos
        // and substr would take the rest of the text.
        const std::string body = text.substr(at, text.find("</action>", at) - at);
        EXPECT_NE(body.find("<allow_active>yes</allow_active>"), std::string::npos) << action;
        EXPECT_NE(body.find("<allow_any>auth_admin</allow_any>"), std::string::npos) << action;
        EXPECT_NE(body.find("<allow_inactive>auth_admin</allow_inactive>"), std::string::npos)
            << action;
    }
    // Changing how the fans run for everyone asks for an administrator, even at the seat.
    const auto at = text.find("<action id=\"com.tesvane.smchelper.set-system-policy\">");
    ASSERT_NE(at, std::string::npos);
    const std::string body = text.substr(at, text.find("</action>", at) - at);
    EXPECT_NE(body.find("<allow_active>auth_admin_keep</allow_active>"), std::string::npos);
    EXPECT_NE(body.find("<allow_inactive>auth_admin</allow_inactive>"), std::string::npos);
}

TEST(HelperInstaller, PkexecOnTheInstalledHelperGetsItsOwnPrompt) {
    for (const std::string helper : {"/usr/local/bin/VentoralHelper", "/usr/bin/VentoralHelper"}) {
        // The installer's own action carries the path of whichever helper binary was given.
        // Looping over two paths shows that the path is passed through rather than fixed.
        const std::string text = polkitActionsText(helper);
        const auto at = text.find("<action id=\"com.tesvane.smchelper.install\">");
        ASSERT_NE(at, std::string::npos);
        const std::string body = text.substr(at, text.find("</action>", at) - at);
        EXPECT_NE(body.find("<annotate key=\"org.freedesktop.policykit.exec.path\">" + helper +
                            "</annotate>"),
                  std::string::npos)
            << body;
        EXPECT_NE(body.find("<message>Authentication is required to install Ventoral's fan "
                            "control helper"),
                  std::string::npos);
        // Installing rewrites root's files: never without a password.
        EXPECT_NE(body.find("<allow_active>auth_admin_keep</allow_active>"), std::string::npos);
    }
    // The unit's ExecStart follows the daemon path it is given as well.
    EXPECT_NE(systemdUnitText("/usr/libexec/com.tesvane.smchelper")
                  .find("\nExecStart=/usr/libexec/com.tesvane.smchelper\n"),
              std::string::npos);
}

TEST(HelperInstaller, BesideAPackageItsPolkitActionsStay) {
    if (!rootRun()) {
        GTEST_SKIP() << "installing needs root";
    }
    Installation i;
    installFakeSystemctl(i.layout.prefix);
    // A packaged layout under the same prefix stands in for a distribution package. Its daemon
    // binary existing is what this test treats as the package being present.
    const InstallLayout packaged = InstallLayout::packaged(i.layout.prefix);
    writeScript(packaged.daemonBinary(), "echo packaged\n");
    // The file is built for the packaged command path, so it differs from what this install would
    // write. An unchanged file therefore proves the installer left it alone.
    const std::string theirs = polkitActionsText(PackagedPath::commandBinary);
    fs::create_directories(fs::path(i.layout.polkitFile()).parent_path());
    std::ofstream(i.layout.polkitFile()) << theirs;
    ASSERT_TRUE(i.install()) << i.err.str();
    EXPECT_EQ(testing::readFile(i.layout.polkitFile()), theirs);
    // The installer still writes its own unit beside the package's.
    EXPECT_TRUE(fs::exists(i.layout.unitFile()));
}

TEST(HelperInstaller, UninstallStopsTheUnitHandsBackAndRemovesWhatInstallWrote) {
    if (!rootRun()) {
        GTEST_SKIP() << "installing needs root";
    }
    struct Case {
        const char* name;
        bool packageInstalled;
        bool polkitKept;
        std::string log;
    };
    const std::string stopped = "disable --now com.tesvane.smchelper.service HOME=unset\n"
                                "daemon-reload HOME=unset\n";
    // When a package is present, uninstalling re-enables the package's unit after the reload, and
    // the polkit file is kept because the package's actions share it.
    const Case cases[] = {
        {"self-installed only", false, false, stopped},
        // Removing our unit uncovers the package's, which runs again.
        {"beside a package", true, true,
         stopped + "enable --now com.tesvane.smchelper.service HOME=unset\n"},
    };
    for (const Case& c : cases) {
        Installation i;
        installFakeSystemctl(i.layout.prefix);
        ASSERT_TRUE(i.install());
        const InstallLayout packaged = InstallLayout::packaged(i.layout.prefix);
        if (c.packageInstalled) {
            writeScript(packaged.daemonBinary(), "echo packaged\n");
            writeScript(packaged.unitFile(), "[Unit]\n");
        }
        // Clears the log and the output so the checks below see only what uninstall did.
        fs::remove(i.layout.prefix + "/systemctl.log");
        i.out.str("");
        int handBacks = 0;
        // The callback counts hand-backs. Uninstall must hand the fans back exactly once while
        // stopping the unit.
        ASSERT_TRUE(
            uninstallHelperFiles({i.layout, i.source, 0, 4242, i.err, i.out}, [&] { ++handBacks; }))
            << c.name << ": " << i.err.str();
        EXPECT_EQ(handBacks, 1) << c.name;
        EXPECT_EQ(i.log(), c.log) << c.name;
        for (const std::string& file : {i.layout.daemonBinary(), i.layout.commandBinary(),
                                        i.layout.unitFile(), i.layout.policyFile()}) {
            EXPECT_FALSE(fs::exists(file)) << c.name << ": " << file;
            EXPECT_NE(i.out.str().find("Removed " + file + "\n"), std::string::npos) << c.name;
        }
        EXPECT_EQ(fs::exists(i.layout.polkitFile()), c.polkitKept) << c.name;
        // Uninstall removes only its own copies, never the package's daemon.
        EXPECT_TRUE(fs::exists(packaged.daemonBinary()) == c.packageInstalled) << c.name;
        EXPECT_NE(i.out.str().find("VentoralHelper uninstalled.\n"), std::string::npos);

        // Again: nothing left to remove is no failure.
        i.out.str("");
        EXPECT_TRUE(uninstallHelperFiles({i.layout, i.source, 0, 4242, i.err, i.out}, [] {}));
        EXPECT_EQ(i.out.str(), "VentoralHelper uninstalled.\n") << c.name;
    }
    Installation user;
    // An euid of 1000 is refused before anything runs, so the hand-back callback must not fire.
    EXPECT_FALSE(uninstallHelperFiles({user.layout, user.source, 1000, 4242, user.err, user.out},
                                      [] { ADD_FAILURE() << "handed back without root"; }));
    EXPECT_EQ(user.err.str(), "Error: Helper removal requires root privileges.\n");
}

TEST(HelperInstaller, ReinstallingReplacesTheCopiesAndFallsBackToRestart) {
    if (!rootRun()) {
        GTEST_SKIP() << "installing needs root";
    }
    Installation i;
    installFakeSystemctl(i.layout.prefix);
    ASSERT_TRUE(i.install());
    writeScript(i.source, "echo newer helper\n");
    // A stale temporary copy from an earlier interrupted run must not block the new copy.
    std::ofstream(i.layout.daemonBinary() + ".tmp.4242") << "leftover";
    // With "enable" failing, the installer's log must end in a restart of the already enabled
    // unit.
    std::ofstream(i.layout.prefix + "/enable-fails");
    fs::remove(i.layout.prefix + "/systemctl.log");

    ASSERT_TRUE(i.install()) << i.err.str();
    // writeScript prepends "#!/bin/sh\n", which is why the expected contents begin with it.
    EXPECT_EQ(testing::readFile(i.layout.daemonBinary()), "#!/bin/sh\necho newer helper\n");
    EXPECT_EQ(testing::readFile(i.layout.commandBinary()), "#!/bin/sh\necho newer helper\n");
    EXPECT_FALSE(fs::exists(i.layout.daemonBinary() + ".tmp.4242"));
    EXPECT_EQ(i.log(), "daemon-reload HOME=unset\n"
                       "enable --now com.tesvane.smchelper.service HOME=unset\n"
                       "restart com.tesvane.smchelper.service HOME=unset\n");
}

TEST(HelperInstaller, InstallingFromTheInstalledCopySkipsItsCopyButFixesItsMode) {
    if (!rootRun()) {
        GTEST_SKIP() << "installing needs root";
    }
    Installation i;
    installFakeSystemctl(i.layout.prefix);
    ASSERT_TRUE(i.install());
    const std::string daemon = i.layout.daemonBinary();
    ::chmod(daemon.c_str(), 0700);
    struct stat before {};
    ::stat(daemon.c_str(), &before);

    // The source is the installed daemon itself.
    ASSERT_TRUE(i.install(0, daemon)) << i.err.str();
    struct stat after {};
    ::stat(daemon.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino); // not copied over itself
    EXPECT_EQ(after.st_mode & 07777, 04755u);
}

// No fake systemctl is written here, so starting it fails. The files count as installed anyway,
// and the failure is only reported on err.
TEST(HelperInstaller, WithoutSystemctlTheFilesAreStillInstalled) {
    if (!rootRun()) {
        GTEST_SKIP() << "installing needs root";
    }
    Installation i;
    ASSERT_TRUE(i.install());
    EXPECT_TRUE(fs::exists(i.layout.unitFile()));
    EXPECT_NE(i.err.str().find("systemctl could not be started"), std::string::npos);
}

TEST(HelperInstaller, FailuresStopAtTheFirstFileStep) {
    Installation user;
    // A non-root euid is rejected before any folder is created under the prefix.
    EXPECT_FALSE(user.install(1000));
    EXPECT_EQ(user.err.str(), "Error: Helper installation requires root privileges.\n");
    EXPECT_FALSE(fs::exists(user.layout.prefix + "/usr"));
    EXPECT_FALSE(fs::exists(user.layout.prefix + "/etc"));

    if (!rootRun()) {
        return;
    }
    Installation blocked;
    // Creating folders under a plain file fails, so install stops before writing anything under
    // etc.
    std::ofstream(blocked.layout.prefix + "/usr"); // a file where a folder must go
    EXPECT_FALSE(blocked.install());
    // rfind with position 0 matches only at the start, so this tests that err begins with the
    // prefix.
    EXPECT_EQ(blocked.err.str().rfind("Installation failed: ", 0), 0u) << blocked.err.str();
    EXPECT_FALSE(fs::exists(blocked.layout.prefix + "/etc/systemd"));

    Installation missingSource;
    // A missing source fails the binary copy, and the unit that comes later is never written.
    EXPECT_FALSE(missingSource.install(0, missingSource.layout.prefix + "/nothing"));
    EXPECT_EQ(missingSource.err.str().rfind("Installation failed: ", 0), 0u);
    EXPECT_FALSE(fs::exists(missingSource.layout.unitFile()));
}

} // namespace
} // namespace ventoral

/*
 * Tests Autostart: how a program path becomes the Exec value of a desktop entry, where the entry
 * is written when XDG_CONFIG_HOME is set, and that desktop-file-validate accepts the result. It
 * also checks that switching off removes the file, that an entry marked Hidden=true counts as off,
 * and that a folder that cannot be made gives an error and changes nothing. Each test works inside
 * its own temporary folder.
 */
#include "platform/system/Autostart.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ventoral {
namespace {

namespace fs = std::filesystem;

// Reads the whole file into a string. A file that cannot be opened yields an empty string.
std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Traced cases: a plain path is left as is, a space makes the whole path quoted, and % is doubled
// without quoting. Inside quotes a $ takes one backslash for the Exec quoting, and that backslash
// is doubled again by the string escaping, so "/opt/a$b/run" gives two backslashes before $. A
// single backslash becomes four.
TEST(Autostart, ExecArgumentsAreQuotedAsDesktopEntriesAsk) {
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/VentoralController", "/usr/bin/VentoralController"},
        {"/home/ann/My Apps/VentoralController", "\"/home/ann/My Apps/VentoralController\""},
        {"/opt/a$b/run", "\"/opt/a\\\\$b/run\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/run", "/opt/100%%/run"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Autostart::execArgument(c.program), c.exec) << c.program;
    }
}

// forThisProgram takes the running executable, so the expected Exec line is built from
// /proc/self/exe. setEnabled answers std::nullopt on success and an error text otherwise.
TEST(Autostart, WritesAValidEntryWhereXdgConfigHomeSaysAndRemovesIt) {
    testing::TemporaryFolder home;
    const std::string config = home.path() + "/config";
    testing::ScopedEnvironmentVariable environment("XDG_CONFIG_HOME", config);
    const Autostart autostart = Autostart::forThisProgram();
    EXPECT_EQ(autostart.path(), config + "/autostart/com.tesvane.VentoralController.desktop");
    EXPECT_FALSE(autostart.isEnabled());

    ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
    EXPECT_TRUE(autostart.isEnabled());
    const std::string text = contents(autostart.path());
    EXPECT_NE(text.find("Exec=" + fs::read_symlink("/proc/self/exe").string() + "\n"),
              std::string::npos)
        << text;
    // Needs desktop-file-validate installed at that path; its output is shown only when it rejects
    // the entry.
    const auto validation =
        testing::runCommand({"/usr/bin/desktop-file-validate", autostart.path()});
    EXPECT_EQ(validation.exitStatus, 0) << validation.out << validation.err;

    ASSERT_EQ(autostart.setEnabled(false), std::nullopt);
    EXPECT_FALSE(fs::exists(autostart.path()));
    EXPECT_EQ(autostart.setEnabled(false), std::nullopt) << "removing it twice is no error";
}

// The file still exists after the append, so isEnabled must read its contents rather than only
// check that it is there.
TEST(Autostart, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
    testing::TemporaryFolder folder;
    const Autostart autostart(folder.path(), "/usr/bin/VentoralController");
    ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
    std::ofstream(autostart.path(), std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(autostart.isEnabled());
}

TEST(Autostart, AFolderThatCannotBeMadeSaysWhyAndChangesNothing) {
    testing::TemporaryFolder folder;
    // A plain file takes the folder's place, so creating the folder fails.
    std::ofstream(folder.path() + "/autostart") << "a file where the folder should be";
    const Autostart blocked(folder.path() + "/autostart", "/usr/bin/VentoralController");
    const auto error = blocked.setEnabled(true);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("autostart"), std::string::npos) << *error;
    EXPECT_FALSE(blocked.isEnabled());
    EXPECT_EQ(contents(folder.path() + "/autostart"), "a file where the folder should be");

    // A relative program path is refused: the returned optional holds an error.
    EXPECT_TRUE(Autostart(folder.path(), "relative/program").setEnabled(true));
}

} // namespace
} // namespace ventoral

/*
 * Tests how the power-settings command is chosen from a desktop name string and an "is this
 * program installed" predicate, and how isProgramOnPath searches a colon-separated path.
 * Colon-separated desktop lists such as "ubuntu:GNOME" are matched by their GNOME entry, and the
 * lower-case "kde" still maps to KDE. A desktop that is unknown, empty or only ":" gives no
 * command.
 */
#include "platform/system/DesktopPowerSettings.h"

#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace ventoral {
namespace {

using Command = std::optional<std::vector<std::string>>;

TEST(DesktopPowerSettings, TheDesktopsOwnSettingsWhenInstalled) {
    // Every candidate program counts as installed, so each desktop must pick its own command.
    const std::set<std::string> installed{"gnome-control-center",         "systemsettings",
                                          "xfce4-power-manager-settings", "mate-power-preferences",
                                          "lxqt-config-powermanagement",  "cinnamon-settings"};
    // Installed means "is in the set" above.
    const auto all = [&](const std::string& p) { return installed.count(p) > 0; };
    const struct {
        const char* desktop;
        Command command;
    } cases[] = {
        {"GNOME", std::vector<std::string>{"gnome-control-center", "power"}},
        {"ubuntu:GNOME", std::vector<std::string>{"gnome-control-center", "power"}},
        {"Budgie:GNOME", std::vector<std::string>{"gnome-control-center", "power"}},
        {"KDE", std::vector<std::string>{"systemsettings", "kcm_powerdevilprofilesconfig"}},
        {"XFCE", std::vector<std::string>{"xfce4-power-manager-settings"}},
        {"MATE", std::vector<std::string>{"mate-power-preferences"}},
        {"LXQt", std::vector<std::string>{"lxqt-config-powermanagement"}},
        {"X-Cinnamon", std::vector<std::string>{"cinnamon-settings", "power"}},
        {"kde", std::vector<std::string>{"systemsettings", "kcm_powerdevilprofilesconfig"}},
        {"sway", std::nullopt},
        {"", std::nullopt},
        {":", std::nullopt},
    };
    // Each case is labelled with its desktop so that a failure names it.
    for (const auto& c : cases) {
        EXPECT_EQ(desktopPowerSettingsCommand(c.desktop, all), c.command) << c.desktop;
    }
    // The desktop's program is missing: hidden, never another desktop's.
    const auto onlyXfce = [](const std::string& p) { return p == "xfce4-power-manager-settings"; };
    // Only XFCE's tool exists, yet GNOME gets nothing rather than falling back to it.
    EXPECT_EQ(desktopPowerSettingsCommand("GNOME", onlyXfce), std::nullopt);
}

// The search path starts with a folder that does not exist, which must be skipped rather than end
// the search.
TEST(DesktopPowerSettings, ProgramsAreFoundOnThePath) {
    testing::TemporaryFolder bin;
    const std::string program = bin.path() + "/power-settings";
    std::ofstream(program) << "#!/bin/sh\n";
    // owner_all sets the execute bit; the second file lacks it and must not be found.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::ofstream(bin.path() + "/not-executable") << "text\n";
    const std::string path = "/nonexistent:" + bin.path();
    EXPECT_TRUE(isProgramOnPath("power-settings", path));
    EXPECT_FALSE(isProgramOnPath("not-executable", path));
    EXPECT_FALSE(isProgramOnPath("missing", path));
    // A full path is not looked up, even though the file exists and can be run.
    EXPECT_FALSE(isProgramOnPath(program, path)); // a name, not a path
    EXPECT_FALSE(isProgramOnPath("", path));
}

} // namespace
} // namespace ventoral

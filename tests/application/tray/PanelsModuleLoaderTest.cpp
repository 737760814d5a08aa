/*
 * Checks how PanelsModule finds and loads the panels library. candidates lists the program's
 * folder, then the relative install path taken from it, then the absolute install path. When the
 * program folder is empty, only the absolute path remains. loader returns a factory that, when the
 * module cannot be used, yields null on every call and reports its reason through the callback
 * just once.
 */
#include "application/engine/ScenarioEngine.h"
#include "application/panels/PanelsModule.h"
#include "tests/support/ChildProcess.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(PanelsModule, LookedForBesideTheProgramThenWhereInstalled) {
    EXPECT_EQ(PanelsModule::candidates("/opt/v/bin", "lib/x86_64-linux-gnu/ventoral",
                                       "/usr/lib/x86_64-linux-gnu/ventoral"),
              (std::vector<std::string>{
                  "/opt/v/bin/libventoral-panels.so",
                  "/opt/v/bin/../lib/x86_64-linux-gnu/ventoral/libventoral-panels.so",
                  "/usr/lib/x86_64-linux-gnu/ventoral/libventoral-panels.so"}));
    EXPECT_EQ(PanelsModule::candidates("", "lib/ventoral", "/usr/lib/ventoral"),
              std::vector<std::string>{"/usr/lib/ventoral/libventoral-panels.so"});
}

// What a user sees when the panels cannot be had: one line saying why, and no panels, however
// often the tray item is clicked.
TEST(PanelsModule, AModuleThatCannotBeLoadedIsSaidOnceWithItsReason) {
    testing::TemporaryFolder folder;
    const std::string garbage = folder.path() + "/garbage/libventoral-panels.so";
    std::filesystem::create_directories(folder.path() + "/garbage");
    // A file with the right name that is not a shared object, so the loader's own error text
    // follows the path.
    std::ofstream(garbage) << "not a shared object\n";
    const std::string other = folder.path() + "/other/libventoral-panels.so";
    std::filesystem::create_directories(folder.path() + "/other");
    // A real shared library from the system, so loading succeeds but the expected panels entry is
    // absent.
    std::filesystem::copy_file("/lib/x86_64-linux-gnu/libz.so.1", other);
    struct Case {
        std::vector<std::string> candidates;
        std::string reason;
    } cases[] = {
        {{folder.path() + "/none/libventoral-panels.so"}, "libventoral-panels.so was not found"},
        {{VENTORAL_OTHER_PANELS_MODULE},
         std::string(VENTORAL_OTHER_PANELS_MODULE) +
             " is of version 0.0.0-other, this program of version 1.2.3: start the program "
             "again to show the panels"},
        {{garbage}, garbage + ": "}, // and what the loader found wrong with it
        {{other}, other + ": not the panels module"},
    };
    ScenarioEngine machine;
    for (const auto& c : cases) {
        std::vector<std::string> said;
        auto make = PanelsModule::loader(c.candidates, "1.2.3",
                                         [&](const std::string& why) { said.push_back(why); });
        // Called twice to show that a repeated failure is reported only once.
        EXPECT_EQ(make(machine.engine(), {}), nullptr);
        EXPECT_EQ(make(machine.engine(), {}), nullptr);
        ASSERT_EQ(said.size(), 1u) << c.reason;
        EXPECT_NE(said.front().find(c.reason), std::string::npos) << said.front();
    }
}

} // namespace
} // namespace ventoral

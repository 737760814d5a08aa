// "policy check", "policy show" and "policy set" on a desktop fixture.
#include "core/policy/SystemPolicy.h"
#include "helper/cli/HelperCommandLine.h"
#include "platform/hwmon/HwmonSmcTransport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SysfsFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ventoral {
namespace {

using testing::SysfsFixture;
using testing::TemporaryFolder;

struct Outcome {
    int status;
    std::string out, err;
};

class PolicyCommands : public ::testing::Test {
protected:
    void SetUp() override { testing::nct6775Desktop(machine); }

    // Runs "policy ARGS" against the fixture with services whose stubs all succeed or return empty
    // values, so only the policy commands' own logic decides the outcome. euid and ruid default to
    // root. `daemon` supplies the daemon's status JSON, and it is left empty when no daemon should
    // answer.
    Outcome run(std::vector<std::string> args, uid_t euid = 0, uid_t ruid = 0,
                std::function<std::optional<std::string>()> daemon = {}) {
        std::ostringstream out, err;
        ThermalHold hold("");
        // HelperServices is filled positionally. Each SMC request builds a fresh operator over the
        // fixture, with its fan control memory folder.
        HelperServices services{
            [this] {
                return std::make_unique<DirectSMCOperator>(std::make_unique<HwmonSmcTransport>(
                    machine.root(), FanControlMemory::folderFor(machine.root())));
            },
            [](bool) { return true; },
            [] { return true; },
            [](const std::function<void()>&) { return true; },
            [](DirectSMCOperator&, const std::optional<std::string>&) { return 0; },
            [](DirectSMCOperator&) { return std::string(); },
            euid,
            ruid,
            hold,
            [](const char*) { return true; },
            out,
            err,
        };
        services.dropToRealUser = [] { return true; };
        // The installed policy path points into the temporary folder, so "set" writes there.
        services.systemPolicyFile = installed;
        services.sysfsRoot = machine.root();
        services.daemonPolicyStatus = std::move(daemon);
        args.insert(args.begin(), "policy");
        const int status = runHelperCommandLine(args, services);
        return {status, out.str(), err.str()};
    }
    std::string document(const std::string& name, const std::string& text) {
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string read(const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    SysfsFixture machine;
    TemporaryFolder folder;
    // folder is declared before installed, so folder.path() is ready when this initialiser runs.
    // The file does not exist until a successful "set".
    const std::string installed = folder.path() + "/root/etc/ventoral/policy.json";
};

TEST_F(PolicyCommands, MisusedCommandsSayHowToUseThem) {
    // Each misuse, from no subcommand to an unknown one, gives status 1 and the same usage line.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"check"}, {"show", "now"}, {"set"}, {"apply", "x"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Usage: VentoralHelper policy check FILE | policy show | policy set "
                         "FILE\n");
    }
}

TEST_F(PolicyCommands, CheckExplainsABadDocumentPrecisely) {
    // Both faults in this document are reported in one run, each prefixed with the file's path,
    // with manualSpeeds first.
    const std::string bad = document(
        "bad.json", R"j({"activePreset": {"custom": {"_0": "7D2B0C51-6F0E-4C59-9E3B-2B2F3A2C4D10"}},
                                  "manualSpeeds": {"1": -5}})j");
    const Outcome r = run({"check", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, bad + ": manualSpeeds: fan 1: -5 is not a speed\n" + bad +
                         ": activePreset: names a custom curve that customPresets does not "
                         "hold\n");

    // A missing file and unparsable JSON are reported differently: "no such file" versus a message
    // after the file name.
    const Outcome missing = run({"check", folder.path() + "/none.json"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Error: " + folder.path() + "/none.json: no such file\n");
    const Outcome notJson = run({"check", document("torn.json", "{\"activePreset\": ")});
    EXPECT_EQ(notJson.status, 1);
    EXPECT_NE(notJson.err.find("torn.json: "), std::string::npos);
}

TEST_F(PolicyCommands, CheckSaysWhatEachFanWouldDoNow) {
    std::vector<std::string> keys;
    {
        // The keys come from the fixture through fanKey, so the expected text does not hard-code
        // fan identities. The operator is destroyed at the end of the block, before run() builds
        // its own.
        DirectSMCOperator smc(std::make_unique<HwmonSmcTransport>(
            machine.root(), FanControlMemory::folderFor(machine.root())));
        for (const FanLimitsInfo& fan : smc.fanLimits()) {
            keys.push_back(fanKey(fan.index, fan.identity));
        }
    }
    ASSERT_EQ(keys.size(), 4u);
    // Max is set globally while fan 0's own preset is Auto, so the output shows fan 0 left to the
    // firmware and the others at 6500 RPM.
    const std::string good =
        document("good.json", R"j({"activePreset": {"builtin": {"_0": "Max (Full Blast)"}},
             "fanPresets": {")j" + keys[0] +
                                  R"j(": {"builtin": {"_0": "Auto (System)"}}}})j");
    const Outcome r = run({"check", good});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each fan is shown with the key a preset of its own names it by.
    EXPECT_EQ(r.out, good +
                         " is a valid policy. At the temperatures now:\n"
                         "Fan 0 (GPU Fan (amdgpu)) [" +
                         keys[0] +
                         "]: left to the firmware\n"
                         "Fan 1 (nct6775 Fan 1) [" +
                         keys[1] +
                         "]: Max (Full Blast), 6500 RPM\n"
                         "Fan 2 (nct6775 Fan 2) [" +
                         keys[2] +
                         "]: Max (Full Blast), 6500 RPM\n"
                         "Fan 3 (nct6775 Fan 3) [" +
                         keys[3] + "]: Max (Full Blast), 6500 RPM\n");
}

TEST_F(PolicyCommands, OnlyRootSetsThePolicy) {
    const std::string max =
        document("max.json", R"j({"activePreset":{"builtin":{"_0":"Max (Full Blast)"}}})j");
    // An ordinary user and a root euid with a non-root real uid are both refused, and no file is
    // installed.
    for (const auto& [euid, ruid] : {std::pair<uid_t, uid_t>{1000, 1000}, {0, 1000}}) {
        const Outcome r = run({"set", max}, euid, ruid);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("Error: policy set must be run by root", 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(installed));
    }
    const Outcome r = run({"set", max});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Installed " + max + " as " + installed +
                         ": the daemon runs it from now on (Max (Full Blast)).\n");
    // The installed file is a byte-for-byte copy of the given one.
    EXPECT_EQ(read(installed), read(max));

    // A bad one never replaces it.
    const Outcome bad = run({"set", document("bad.json", "[]")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(read(installed), read(max));
}

TEST_F(PolicyCommands, ShowTellsTheDaemonsWord) {
    // With no daemon callback, show exits with status 2 and says the daemon does not answer.
    const Outcome none = run({"show"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.out.find("The daemon does not answer"), std::string::npos);

    // "{}" is valid JSON but not a status, so it is reported as unreadable, also with status 2.
    const Outcome garbled = run({"show"}, 0, 0, [] { return std::string("{}"); });
    EXPECT_EQ(garbled.status, 2);
    EXPECT_NE(garbled.err.find("the daemon's answer cannot be read"), std::string::npos);

    // The fields are inEffect, preset, pausedBecause and fans. Fan 1's 1200.4 RPM target is
    // printed as 1200, and the client's fan also shows what the policy would run on it.
    PolicyStatus status{true, "Balanced", "", {}};
    status.fans.push_back({0, "GPU", FanSource::firmware, "", std::nullopt});
    status.fans.push_back({1, "CPU", FanSource::policy, "Balanced", 1200.4f});
    status.fans.push_back({2, "Rear", FanSource::client, "Balanced", std::nullopt});
    const Outcome shown = run({"show"}, 0, 0, [&] { return toJson(status).dump(); });
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "System policy: Balanced (" + installed +
                             ")\n"
                             "Fan 0 (GPU): firmware\n"
                             "Fan 1 (CPU): policy, Balanced, 1200 RPM\n"
                             "Fan 2 (Rear): client (the policy would run it: Balanced)\n");
    status.pausedBecause = "the machine is asleep";
    // Only the first 80 characters are compared, covering the start of the paused policy line.
    EXPECT_EQ(run({"show"}, 0, 0, [&] { return toJson(status).dump(); }).out.substr(0, 80),
              ("System policy: Balanced (" + installed + "), paused: the machine is asleep\n")
                  .substr(0, 80));
}

} // namespace
} // namespace ventoral

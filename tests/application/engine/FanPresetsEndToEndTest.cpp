// A desktop configured from the dashboard, fan by fan, with the engine assembled as the running
// program assembles it and its writes landing in the fixture's attribute files.
#include "application/ui/CurveEditorModel.h"
#include "application/ui/DashboardModel.h"
#include "tests/application/engine/AssembledDesktop.h"
#include "tests/support/EventLoop.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

using namespace testing;

// Writes as the program does when it runs as root: straight through the controller service.
class FixtureWriter final : public FanWriter {
public:
    explicit FixtureWriter(std::function<SMCService*()> service) : service_(std::move(service)) {}
    PrivilegedWriteMode checkPrivilegeStatus() const override {
        return PrivilegedWriteMode::directRoot;
    }
    void setFanRPM(std::int64_t index, float rpm, WriteCompletion done) override {
        run(done, [&] {
            service_()->writeFanMode(index, FanMode::manual);
            service_()->writeFanTargetRPM(index, rpm);
        });
    }
    void setFanMode(std::int64_t index, FanMode mode, WriteCompletion done) override {
        run(done, [&] { service_()->writeFanMode(index, mode); });
    }
    void restoreAllFansToAuto(WriteCompletion done) override {
        service_()->resetAllFansToAutomatic();
        if (done) {
            done(std::nullopt);
        }
    }
    void restoreAllFansToAutoSynchronously(double) override {
        service_()->resetAllFansToAutomatic();
    }
    void authorize(WriteCompletion done) override { done(std::nullopt); }
    void setLowPowerMode(bool, WriteCompletion done) override { done(std::nullopt); }
    void calibrateFan(std::int64_t, CalibrationProgress, CalibrationCompletion) override {}

private:
    std::function<SMCService*()> service_;
    template <typename Write> static void run(WriteCompletion& done, Write write) {
        WriteResult result;
        try {
            write();
        } catch (const SMCError& error) {
            result = error;
        }
        if (done) {
            done(result);
        }
    }
};

int indexOf(const QVariantList& entries, const QString& title) {
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].toMap()["title"].toString() == title) {
            return i;
        }
    }
    std::string listed;
    for (const QVariant& entry : entries) {
        listed += " \"" + entry.toMap()["title"].toString().toStdString() + "\"";
    }
    ADD_FAILURE() << "no entry " << title.toStdString() << " among" << listed;
    return -1;
}

class FanPresetsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.bus.isUp());
        desktop.setFull(true); // the dashboard shows the cooling page
        ASSERT_EQ(desktop.engine->fans().size(), 4u);
    }
    // One tick a second, its writes finished.
    void tick() {
        clock += std::chrono::seconds(1);
        desktop.engine->telemetryTick();
        eventually([&] { return desktop.engine->inFlightFanWrites().empty(); }, 2000);
    }
    void setTemperature(const std::string& file, double celsius) {
        desktop.machine.write(file, std::to_string(static_cast<long>(celsius * 1000)));
    }
    std::string board(const std::string& attribute) const {
        return desktop.machine.read("devices/platform/nct6775.656/hwmon/hwmon2/" + attribute);
    }
    int duty(int n) const { return std::stoi(board("pwm" + std::to_string(n))); }
    float slider(std::int64_t fan) const { return desktop.engine->manualRPM().at(fan); }

    TimePoint clock = std::chrono::system_clock::now();
    FixtureWriter writer{[this] { return desktop.smc.get(); }};
    AssembledDesktop desktop{writer, [this] { return clock; }};
    const std::string drive =
        "devices/pci0000:00/0000:00:02.1/0000:04:00.0/nvme/nvme0/hwmon/hwmon3/"
        "temp1_input";
    const std::string gpu = "devices/pci0000:00/0000:00:01.1/0000:03:00.0/hwmon/hwmon1/";
};

TEST_F(FanPresetsEndToEnd, EachFanFollowsWhatTheDashboardSetAndKeepsItAcrossARestart) {
    {
        EngineAdapter adapter(*desktop.engine);
        PanelTheme theme;
        DashboardModel dashboard(*desktop.engine, theme);
        CurveEditorModel editor;
        editor.setEngine(&adapter);

        // The CPU fan's curve, on Tctl alone.
        editor.newCurve();
        editor.setPresetName(QStringLiteral("CPU on Tctl"));
        editor.setSourceIndex(indexOf(editor.sourceChoices(), QStringLiteral("k10temp Tctl CPU")));
        editor.save();
        // The case fans': the hottest of the CPU, the graphics card and the drive, slow to fall.
        editor.newCurve();
        editor.setPresetName(QStringLiteral("Case fans"));
        editor.setSourceIndex(indexOf(editor.sourceChoices(), QStringLiteral("Hottest of\u2026")));
        for (const char* sensor : {"k10temp Tctl CPU", "amdgpu edge", "nvme Composite SSD"}) {
            editor.toggleMix(indexOf(editor.mixEntries(), QString::fromUtf8(sensor)));
        }
        editor.setLimit(QStringLiteral("hysteresis"), QStringLiteral("3"));
        editor.setLimit(QStringLiteral("rampDown"), QStringLiteral("5"));
        ASSERT_EQ(editor.saveProblem(), QString());
        editor.save(); // and applied: every fan without its own follows it

        const auto choices = dashboard.fanCards()[1].toMap()["follows"].toList();
        dashboard.setFanFollows(1, indexOf(choices, QStringLiteral("CPU on Tctl")));
        dashboard.setFanFollows(0, indexOf(choices, QStringLiteral("Auto (System)")));
        EXPECT_EQ(dashboard.fanCards()[1].toMap()["followsIndex"].toInt(),
                  indexOf(choices, QStringLiteral("CPU on Tctl")));

        // The CPU fan's card opens its own curve; updating it leaves every other fan's alone.
        const QString own = dashboard.fanCards()[1].toMap()["ownCurveId"].toString();
        ASSERT_FALSE(own.isEmpty());
        EXPECT_TRUE(dashboard.fanCards()[2].toMap()["ownCurveId"].toString().isEmpty());
        const auto caseFans = desktop.engine->activeSelection();
        editor.editCurve(own);
        EXPECT_EQ(editor.presetName(), "CPU on Tctl");
        EXPECT_EQ(editor.saveTitle(), "Update");
        editor.setLimit(QStringLiteral("rampUp"), QStringLiteral("20"));
        editor.save();
        EXPECT_EQ(desktop.engine->activeSelection(), caseFans);
        const auto& curves = desktop.engine->customPresets();
        EXPECT_EQ(std::find_if(curves.begin(), curves.end(),
                               [](const auto& c) { return c.name == "CPU on Tctl"; })
                      ->rampUp,
                  20);
    }
    tick();
    // The graphics card's fan stays its driver's; the board's fans are held.
    EXPECT_EQ(desktop.machine.read(gpu + "pwm1_enable"), "2");
    for (const char* enable : {"pwm1_enable", "pwm2_enable", "pwm3_enable"}) {
        EXPECT_EQ(board(enable), "1") << enable;
    }
    // Tctl (48 °C) is the hottest of the case mix too: both curves ask the same.
    EXPECT_EQ(duty(1), duty(2));
    EXPECT_EQ(duty(2), duty(3));

    // The drive heats: the case fans rise at once, the CPU fan does not move.
    const int cpuBefore = duty(1);
    setTemperature(drive, 70);
    tick();
    EXPECT_EQ(duty(1), cpuBefore);
    EXPECT_GT(duty(2), cpuBefore + 30);
    EXPECT_EQ(duty(2), duty(3));
    const float held = slider(2);
    const int heldDuty = duty(2);

    // Falls within the hysteresis move nothing.
    setTemperature(drive, 67.5);
    tick();
    EXPECT_EQ(slider(2), held);

    // A fall past it is taken at 5 % of the range a second at most.
    setTemperature(drive, 40);
    tick();
    const FanInfo& caseFan = desktop.engine->fans()[2];
    const float step = 0.05f * (caseFan.maxRPM - caseFan.minRPM);
    EXPECT_NEAR(slider(2), held - step, 1.0f);
    tick();
    EXPECT_NEAR(slider(2), held - 2 * step, 1.0f);
    // Written, not only decided: lower, and still above where the curve will end.
    EXPECT_LT(duty(2), heldDuty);
    EXPECT_GT(duty(2), cpuBefore);
    EXPECT_EQ(duty(1), cpuBefore);

    // Started again over the same settings, every fan follows what it followed.
    desktop.restart();
    desktop.setFull(true);
    EXPECT_EQ(desktop.engine->fanAssignments().size(), 2u);
    const auto& curves = desktop.engine->customPresets();
    const auto caseCurve = std::find_if(curves.begin(), curves.end(),
                                        [](const auto& c) { return c.name == "Case fans"; });
    ASSERT_NE(caseCurve, curves.end());
    EXPECT_EQ(caseCurve->source.channels.size(), 3u);
    EXPECT_EQ(caseCurve->hysteresis, 3);
    EXPECT_EQ(caseCurve->rampDown, 5);
    setTemperature(drive, 80);
    tick();
    EXPECT_EQ(desktop.machine.read(gpu + "pwm1_enable"), "2");
    EXPECT_GT(duty(2), duty(1) + 30);
    EXPECT_EQ(board("pwm1_enable"), "1");
}

// What an older version stored reads unchanged, and what this one adds stays out of its way.
TEST_F(FanPresetsEndToEnd, AnOlderVersionsDocumentsStillRead) {
    const std::string curve =
        R"j([{"id":"7C1D3F0E-2B7A-4F55-9E0A-3D2C1B0A9F8E","name":"Old","sensorBinding":"GPU Peak",)j"
        R"j("controlPoints":[{"id":"0D6B2F1A-4E3C-4B5A-8C7D-6E5F4A3B2C1D","temperature":40,)j"
        R"j("rpmPercentage":20}],"isLinked":true}])j";
    desktop.defaults->setData(FanPresetManager::userDefaultsKey, curve);
    desktop.defaults->setData(FanPresetManager::activePresetKey,
                              R"j({"custom":{"_0":"7C1D3F0E-2B7A-4F55-9E0A-3D2C1B0A9F8E"}})j");
    desktop.restart();
    ASSERT_EQ(desktop.engine->customPresets().size(), 1u);
    EXPECT_FALSE(desktop.engine->customPresets()[0].source.followsChannels());
    EXPECT_TRUE(desktop.engine->fanAssignments().empty());
    EXPECT_EQ(desktop.engine->lastErrorMessage(), std::nullopt);
    tick();
    for (const char* enable : {"pwm1_enable", "pwm2_enable", "pwm3_enable"}) {
        EXPECT_EQ(board(enable), "1") << enable;
    }
    EXPECT_EQ(desktop.defaults->data(FanPresetManager::userDefaultsKey), curve);
}

} // namespace
} // namespace ventoral

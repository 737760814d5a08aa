/*
 * Tests how hwmon fans are named, where their speed limits come from, and how a fan is calibrated,
 * each against a simulated sysfs tree built by a fixture function. A Machine wraps a fixture and a
 * transport: tests call the transport and then read back the sysfs files it wrote. Calibration
 * writes measured limits to a store file under the fixture root, which later reads and other
 * transports pick up. Whether calibration succeeds, is stopped by heat or a lost reading, or
 * overlaps a hand-back, the fan's mode and duty must be restored. The final test checks that
 * decoding the stored document tolerates damaged entries.
 */
#include "platform/hwmon/HwmonFanLimits.h"

#include "platform/hwmon/FanCalibrationStore.h"
#include "tests/platform/hwmon/HwmonMachine.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

using testing::Machine;
using testing::SysfsFixture;

// The board chip's hwmon folder in the desktop fixture, relative to the fixture root; the
// calibration tests work on its second channel.
const char* board = "devices/platform/nct6775.656/hwmon/hwmon2/";

// A laptop whose driver gives labels, one padded with spaces and a newline, plus min and max
// files, so trimmed labels become names and driver-given limits are used.
void labelledLaptop(SysfsFixture& f) {
    f.hwmon(3, "platform/dell_smm_hwmon", "dell_smm",
            {{"fan1_input", "2400"},
             {"fan1_label", "  Processor Fan \n"},
             {"fan1_min", "0"},
             {"fan1_max", "4900"},
             {"fan2_input", "0"},
             {"fan2_label", "Video Fan"},
             {"fan2_min", "0"},
             {"fan2_max", "4600"},
             {"pwm1", "128"},
             {"pwm2", "0"}});
}

TEST(HwmonFanNames, TheHardwaresOwnNames) {
    struct Case {
        const char* machine;
        void (*build)(SysfsFixture&);
        std::vector<std::string> names;
    };
    // Names come from trimmed labels or are built from the driver, and fans are listed in one
    // order across all of the machine's hwmon folders.
    const Case cases[] = {
        {"desktop",
         testing::nct6775Desktop,
         {"GPU Fan (amdgpu)", "nct6775 Fan 1", "nct6775 Fan 2", "nct6775 Fan 3"}},
        {"ThinkPad", testing::thinkpadLaptop, {"Fan (thinkpad)"}},
        {"applesmc keeps the usual names",
         testing::applesmcLaptop,
         {"Left Fan (CPU)", "Right Fan (GPU)"}},
        {"fanless", testing::fanlessMachine, {}},
        {"labels, trimmed", labelledLaptop, {"Processor Fan", "Video Fan"}},
        {"tuned desk",
         testing::userTunedDesk,
         {"Fan (max6650)", "nct6775 Fan 1", "nct6775 Fan 2", "nct6775 Fan 3", "Fan (pwmfan)"}},
    };
    for (const Case& c : cases) {
        Machine m(c.build);
        std::vector<std::string> names;
        for (const auto& fan : m->readFans()) {
            names.push_back(fan.name);
        }
        EXPECT_EQ(names, c.names) << c.machine;
    }
}

TEST(HwmonFanLimits, WhereEachFansLimitsComeFrom) {
    using Source = FanLimitsSource;
    struct Case {
        const char* machine;
        void (*build)(SysfsFixture&);
        std::vector<FanLimitsInfo> limits;
    };
    // Each row gives index, name, minimum, maximum, source and a final flag; the board chip's fan
    // files count as alarm thresholds, not limits, so its fans fall back to assumed limits.
    const Case cases[] = {
        {"desktop: the card's driver knows, the board's thresholds are alarms",
         testing::nct6775Desktop,
         {{0, "GPU Fan (amdgpu)", 0, 3300, Source::driver, false},
          {1, "nct6775 Fan 1", {}, {}, Source::assumed, true},
          {2, "nct6775 Fan 2", {}, {}, Source::assumed, true},
          {3, "nct6775 Fan 3", {}, {}, Source::assumed, true}}},
        {"applesmc",
         testing::applesmcLaptop,
         {{0, "", 1200, 6200, Source::driver, false}, {1, "", 1200, 6200, Source::driver, false}}},
        {"dell_smm",
         labelledLaptop,
         {{0, "Processor Fan", 0, 4900, Source::driver, false},
          {1, "Video Fan", 0, 4600, Source::driver, false}}},
        {"a closed-loop controller steers itself",
         testing::userTunedDesk,
         {{0, "Fan (max6650)", {}, {}, Source::assumed, false},
          {1, "nct6775 Fan 1", {}, {}, Source::assumed, true},
          {2, "nct6775 Fan 2", {}, {}, Source::assumed, true},
          {3, "nct6775 Fan 3", {}, {}, Source::assumed, true},
          {4, "Fan (pwmfan)", {}, {}, Source::assumed, true}}},
    };
    for (const Case& c : cases) {
        Machine m(c.build);
        auto limits = m->fanLimits();
        for (auto& fan : limits) {
            EXPECT_FALSE(fan.identity.empty()) << c.machine;
            // Identities are checked as non-empty and then cleared so the table compares
            // everything else; their exact values are compared below.
            fan.identity.clear(); // told below
        }
        EXPECT_EQ(limits, c.limits) << c.machine;
    }
    // Each fan is named by its device, chip and channel, whatever its hwmonN.
    Machine desk(testing::nct6775Desktop);
    // The same desktop built with a different hwmon number, as after a reboot; the fans'
    // identities must come out unchanged.
    Machine again(+[](SysfsFixture& f) { testing::nct6775DesktopNumbered(f, 5); });
    std::vector<std::string> identities, afterReboot;
    for (const auto& fan : desk->fanLimits()) {
        identities.push_back(fan.identity);
    }
    for (const auto& fan : again->fanLimits()) {
        afterReboot.push_back(fan.identity);
    }
    // An identity joins device path, driver name and channel with colons, so it does not depend on
    // the hwmonN folder.
    EXPECT_EQ(identities,
              (std::vector<std::string>{"/devices/pci0000:00/0000:00:01.1/0000:03:00.0:amdgpu:fan1",
                                        "/devices/platform/nct6775.656:nct6775:fan1",
                                        "/devices/platform/nct6775.656:nct6775:fan2",
                                        "/devices/platform/nct6775.656:nct6775:fan3"}));
    EXPECT_EQ(afterReboot, identities);

    // So is each temperature channel, which a curve may follow.
    auto ids = [](Machine& m) {
        std::vector<std::string> out;
        // Temperature channels get ids of the same form, so a curve's chosen sensor keeps its id
        // when hwmon numbers change.
        for (const auto& sensor : m->readThermalSensors(false)) {
            out.push_back(sensor.id);
        }
        return out;
    };
    EXPECT_EQ(ids(desk), ids(again));
    EXPECT_EQ(ids(desk).front(), "/devices/pci0000:00/0000:00:01.1/0000:03:00.0:amdgpu:temp1");
}

TEST(HwmonFanLimits, NoSpeedTakesAnUncalibratedFanBelowItsFloor) {
    Machine m(testing::nct6775Desktop);
    m->writeFanMode(2, FanMode::manual);
    // For an uncalibrated fan every target maps to a duty at or above uncalibratedFloorDuty, even
    // 0 rpm; the last target, 9000 rpm, lies above the assumed range and gives full duty 255.
    for (float rpm : {0.0f, 63.0f, 300.0f, 1199.0f, 1200.0f, 2000.0f, 6500.0f, 9000.0f}) {
        m->writeFanTargetRPM(2, rpm);
        auto duty = sysfs::readInteger(m.fixture.root() + "/" + board + "pwm2");
        ASSERT_TRUE(duty);
        EXPECT_GE(*duty, uncalibratedFloorDuty) << rpm;
    }
    EXPECT_EQ(m.fixture.read(std::string(board) + "pwm2"), "255");
}

// The desktop with its second board fan turning as a model fan does.
struct CalibrationDesk : Machine {
    // The model fan stops below duty 60 and needs 90 to start, giving calibration a real stop and
    // start to find; calibration timing is set to its default-constructed value.
    CalibrationDesk() : Machine(testing::nct6775Desktop) {
        testing::ModelFan fan;
        fan.stopDuty = 60;
        fan.startDuty = 90;
        model(std::string(board) + "pwm2", std::string(board) + "fan2_input", fan);
        transport->setCalibrationTiming({});
    }
    std::string pwm() const { return fixture.read(std::string(board) + "pwm2"); }
    std::string enable() const { return fixture.read(std::string(board) + "pwm2_enable"); }
    // Any entry in the .ventoral-state folder counts here as a remembered takeover.
    bool remembersATakeover() const {
        return fixture.exists(".ventoral-state") &&
               !sysfs::list(fixture.root() + "/.ventoral-state").empty();
    }
};

// Afterwards the fan must be back at the duty 92 and mode 5 the fixture starts with, with no
// takeover record left and progress ending at exactly 1.
TEST(HwmonFanCalibration, MeasuresStoresAndPutsTheFanBack) {
    CalibrationDesk m;
    std::vector<double> progress;
    FanCalibrationOutcome outcome = m->calibrateFan(
        2, {[&](double fraction, const std::string&) { progress.push_back(fraction); }, {}});
    ASSERT_TRUE(outcome.succeeded) << outcome.message;
    EXPECT_EQ(outcome.message.rfind("nct6775 Fan 2: ", 0), 0u) << outcome.message;
    EXPECT_EQ(m.pwm(), "92");
    EXPECT_EQ(m.enable(), "5");
    EXPECT_FALSE(m.remembersATakeover());
    EXPECT_EQ(progress.back(), 1.0);

    // The measurement is persisted in this root's store file, keyed by device, chip and channel,
    // and the start duty found is at least the model's 90.
    auto stored = FanCalibrationStore(FanCalibrationStore::pathFor(m.fixture.root())).load();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].identifies("/devices/platform/nct6775.656", "nct6775", 2));
    EXPECT_GE(stored[0].startDuty, 90);

    // Read at once by the same process, and by the next one.
    for (int process = 0; process < 2; ++process) {
        // The second pass runs after open(), so a new transport must read the stored file, as the
        // next process would.
        auto limits = m->fanLimits()[2];
        EXPECT_EQ(limits.source, FanLimitsSource::measured);
        EXPECT_EQ(limits.minimum, stored[0].minimumRPM);
        EXPECT_EQ(limits.maximum, stored[0].maximumRPM);
        auto fan = m->readFans()[2];
        EXPECT_EQ(fan.minRPM, stored[0].minimumRPM);
        EXPECT_EQ(fan.maxRPM, stored[0].maximumRPM);
        // Presets span the measured range: its slowest speed at the start duty, its fastest
        // at full duty.
        m->writeFanMode(2, FanMode::manual);
        m->writeFanTargetRPM(2, fan.minRPM);
        // The measured minimum and a lower target of 0 both map to the start duty, so a low preset
        // does not ask for a duty below the one the fan starts at.
        EXPECT_EQ(m.pwm(), std::to_string(stored[0].startDuty));
        m->writeFanTargetRPM(2, 0);
        EXPECT_EQ(m.pwm(), std::to_string(stored[0].startDuty));
        m->writeFanTargetRPM(2, fan.maxRPM);
        EXPECT_EQ(m.pwm(), "255");
        m->writeFanMode(2, FanMode::automatic);
        m.open();
    }
}

TEST(HwmonFanCalibration, AnotherFansMeasurementIsNotThisOnes) {
    CalibrationDesk m;
    ASSERT_TRUE(m->calibrateFan(2, {}).succeeded);
    const std::string path = FanCalibrationStore::pathFor(m.fixture.root());
    auto stored = FanCalibrationStore(path).load();
    ASSERT_EQ(stored.size(), 1u);
    // The same board after a chip change, and the same chip on another channel.
    FanCalibration otherChip = stored[0];
    otherChip.chip = "nct6798";
    FanCalibration otherChannel = stored[0];
    otherChannel.channel = 7;
    ASSERT_TRUE(sysfs::write(path, encodeFanCalibrations({otherChip, otherChannel})) == 0);
    // Reopening makes the transport reload the rewritten store file.
    m.open();
    EXPECT_EQ(m->fanLimits()[2].source, FanLimitsSource::assumed);
    EXPECT_EQ(m->readFans()[2].minRPM, 1200);
}

TEST(HwmonFanCalibration, TroubleStopsItAndPutsTheFanBack) {
    struct Case {
        const char* name;
        std::function<void(CalibrationDesk&)> trouble;
        const char* why;
    };
    // At the twentieth wait each case injects trouble, either a CPU temperature of 86 °C or the
    // fan's speed file removed. Calibration must then stop with that reason, restore mode and
    // duty, leave no takeover record and store nothing.
    const Case cases[] = {
        {"the CPU heats up",
         [](CalibrationDesk& m) {
             m.fixture.write("devices/pci0000:00/0000:00:18.3/hwmon/hwmon0/temp1_input", "86000");
         },
         "the CPU reached 86 \u00B0C"},
        {"the reading vanishes",
         [](CalibrationDesk& m) { m.fixture.remove(std::string(board) + "fan2_input"); },
         "its speed reading disappeared"},
    };
    for (const Case& c : cases) {
        CalibrationDesk m;
        int waits = 0;
        // onEachWait runs at each pause calibration makes, giving the test a point in
        // mid-measurement to change the fixture.
        m.onEachWait = [&] {
            if (++waits == 20) {
                c.trouble(m);
            }
        };
        FanCalibrationOutcome outcome = m->calibrateFan(2, {});
        EXPECT_FALSE(outcome.succeeded) << c.name;
        EXPECT_EQ(outcome.message,
                  std::string("nct6775 Fan 2: calibration stopped: ") + c.why + ".")
            << c.name;
        EXPECT_EQ(m.pwm(), "92") << c.name;
        EXPECT_EQ(m.enable(), "5") << c.name;
        EXPECT_FALSE(m.remembersATakeover()) << c.name;
        EXPECT_FALSE(m.fixture.exists(".ventoral-lib/fan-calibration.json")) << c.name;
    }
}

TEST(HwmonFanCalibration, AHandBackMeanwhileIsNotUndone) {
    CalibrationDesk m;
    // The fan is held manually at 3000 rpm and reset to automatic at the tenth wait; calibration
    // must end in the automatic mode and duty rather than bring back the hold it found at the
    // start.
    m->writeFanMode(2, FanMode::manual);
    m->writeFanTargetRPM(2, 3000);
    int waits = 0;
    m.onEachWait = [&] {
        if (++waits == 10) {
            EXPECT_FALSE(m->resetAllFansToAutomatic()); // the application quit, say
        }
    };
    ASSERT_TRUE(m->calibrateFan(2, {}).succeeded);
    EXPECT_EQ(m.enable(), "5");
    EXPECT_EQ(m.pwm(), "92");
    EXPECT_FALSE(m.remembersATakeover());
}

// Until a fan is measured its driver's duty is told, read where the fans' keys read it.
TEST(HwmonFanCalibration, AnAssumedFansDutyIsToldUntilItIsMeasured) {
    CalibrationDesk m;
    (void)m->readFans();
    const auto duties = m->assumedFanDuties();
    ASSERT_EQ(duties.count(2), 1u);
    // Duties are given as fractions of full duty 255, so pwm 92 reads as 92/255.
    EXPECT_NEAR(duties.at(2), 92.0 / 255, 1e-9);
    // The new pwm value shows only after the next readFans pass, because assumedFanDuties reports
    // what the last pass read.
    m.fixture.write(std::string(board) + "pwm2", "255");
    EXPECT_NEAR(m->assumedFanDuties().at(2), 92.0 / 255, 1e-9) << "this pass's reading";
    (void)m->readFans();
    EXPECT_NEAR(m->assumedFanDuties().at(2), 1.0, 1e-9) << "the next pass's";
    ASSERT_TRUE(m->calibrateFan(2, {}).succeeded);
    EXPECT_EQ(m->assumedFanDuties().count(2), 0u) << "measured limits need no stand-in";
}

TEST(HwmonFanCalibration, AnotherProcesssMeasurementIsSeenAtOnce) {
    CalibrationDesk m;
    EXPECT_EQ(m->fanLimits()[2].source, FanLimitsSource::assumed);
    // A second transport on the same fixture measures the fan; the first transport must see that
    // measurement without being reopened.
    auto helper = m.makeTransport(); // as the helper's own process would measure it
    helper->setCalibrationTiming({});
    ASSERT_TRUE(helper->calibrateFan(2, {}).succeeded);
    EXPECT_EQ(m->fanLimits()[2].source, FanLimitsSource::measured);
    EXPECT_NE(m->readFans()[2].minRPM, 1200);
}

TEST(HwmonFanCalibration, NotWithoutACPUTemperatureToStopOn) {
    // The fixture's only hwmon is the fan's own chip, with no CPU temperature, so calibration is
    // refused and the fan's mode stays 5.
    Machine m([](SysfsFixture& f) {
        f.hwmon(2, "platform/nct6775.656", "nct6775",
                {{"fan1_input", "900"}, {"pwm1", "92"}, {"pwm1_enable", "5"}});
    });
    EXPECT_EQ(m->calibrateFan(0, {}),
              (FanCalibrationOutcome{
                  false, "Fan (nct6775): not calibrated: no CPU temperature can be watched "
                         "meanwhile"}));
    EXPECT_EQ(m.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm1_enable"), "5");
}

TEST(HwmonFanCalibration, AFanItHeldStaysHeldAndFansThatNeedNoneAreRefused) {
    CalibrationDesk m;
    // A fan already held manually keeps its duty and manual mode 1 after calibration, and its
    // takeover record stays, so a later automatic request still restores mode 5.
    m->writeFanMode(2, FanMode::manual);
    m->writeFanTargetRPM(2, 3000);
    const std::string held = m.pwm();
    ASSERT_TRUE(m->calibrateFan(2, {}).succeeded);
    EXPECT_EQ(m.pwm(), held);
    EXPECT_EQ(m.enable(), "1");
    EXPECT_TRUE(m.remembersATakeover()); // its hand-back still goes to the board's mode 5
    m->writeFanMode(2, FanMode::automatic);
    EXPECT_EQ(m.enable(), "5");

    // A fan whose driver reports its limits, and an index past the last fan, are both refused with
    // these messages.
    const std::pair<std::int64_t, const char*> refused[] = {
        {0, "GPU Fan (amdgpu) needs no calibration: its driver gives its limits"},
        {9, "There is no fan 9"},
    };
    for (auto [index, message] : refused) {
        EXPECT_EQ(m->calibrateFan(index, {}), (FanCalibrationOutcome{false, message}));
    }
}

} // namespace
} // namespace ventoral

namespace ventoral {
namespace {

TEST(FanCalibrationDocument, ADamagedEntryCostsOnlyItsOwnFan) {
    const FanCalibration good{"/devices/platform/nct6775.656",      "nct6775", 1, 48, 64, 410, 1850,
                              {{64, 410}, {128, 1100}, {255, 1850}}};
    const FanCalibration neverStops{
        "/devices/platform/nct6775.656", "nct6775", 3, std::nullopt, 70, 600, 1500,
        {{70, 600}, {255, 1500}}};
    // Two entries, one with no stop duty, must survive an encode and decode round trip exactly.
    EXPECT_EQ(decodeFanCalibrations(encodeFanCalibrations({good, neverStops})),
              (std::vector<FanCalibration>{good, neverStops}));

    // Each entry breaks one rule: a start duty of 300, beyond the 255 full duty used above; a
    // minimum above the maximum; a point with only one number; missing fields; or a value that is
    // not an object.
    const std::string damaged[] = {
        R"({"device":"/d","chip":"c","channel":2,"stopDuty":null,"startDuty":300,)"
        R"("minimumRPM":1,"maximumRPM":2,"points":[]})",
        R"({"device":"/d","chip":"c","channel":2,"stopDuty":null,"startDuty":30,)"
        R"("minimumRPM":900,"maximumRPM":200,"points":[]})",
        R"({"device":"/d","chip":"c","channel":2,"stopDuty":null,"startDuty":30,)"
        R"("minimumRPM":100,"maximumRPM":200,"points":[[30]]})",
        R"({"device":"/d","chip":"c"})",
        R"("a fan")",
    };
    for (const std::string& entry : damaged) {
        const std::string document = encodeFanCalibrations({good});
        // The entry is spliced in just before the last closing bracket, so the fans array gains
        // one element and the document stays valid; decoding must drop only that entry.
        const std::string withDamage = document.substr(0, document.rfind(']')) + "," + entry + "]}";
        EXPECT_EQ(decodeFanCalibrations(withDamage), (std::vector<FanCalibration>{good})) << entry;
    }
    // Empty text, a bare array, a fans field that is not an array, truncated JSON and null are not
    // documents at all, so decoding throws rather than returning an empty list.
    for (const char* notADocument : {"", "[]", R"({"fans":{}})", "{\"fans\":[", "null"}) {
        EXPECT_THROW(decodeFanCalibrations(notADocument), DecodingError) << notADocument;
    }
}

} // namespace
} // namespace ventoral

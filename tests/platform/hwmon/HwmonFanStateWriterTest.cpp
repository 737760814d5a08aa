// Taking fans over and handing them back exactly as they were: the files written, in the order
// drivers need them, for each kind of fan control.
#include "platform/hwmon/HwmonFanStateWriter.h"

#include "core/smc/SMCProtocol.h"
#include "platform/sysfs/SysfsFiles.h"
#include "tests/support/SysfsFixture.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

using testing::SysfsFixture;

// A fixture machine, its fan channels, and a writer that records what it wrote below the root.
struct Rig {
    SysfsFixture fixture;
    // Each attempted write as (file name, text), in order; it is logged before refuse is asked, so
    // refused writes appear here too.
    std::vector<std::pair<std::string, std::string>> writes;
    // A driver's refusal: the errno a write of this text to a file ending so gets.
    std::function<int(const std::string& path, const std::string& text)> refuse;
    std::unique_ptr<HwmonFanStateWriter> writer;
    // Fan channels scanned once at construction; fan() returns references into this vector, so it
    // must not change afterwards.
    std::vector<HwmonFanChannel> fans;

    // Builds the machine first, because scanHwmon needs its files. It then gives the writer a
    // write function that logs, asks refuse, and writes through sysfs::write only on a zero
    // answer.
    explicit Rig(void (*machine)(SysfsFixture&)) {
        machine(fixture);
        fans = scanHwmon(fixture.root()).fans;
        writer = std::make_unique<HwmonFanStateWriter>(
            fixture.root() + "/state", [this](const std::string& path, const std::string& text) {
                // Keeps only the part after the last slash; a path without one would be kept
                // whole, since npos + 1 wraps to 0.
                writes.emplace_back(path.substr(path.rfind('/') + 1), text);
                if (refuse) {
                    // A nonzero errno becomes the write's result and the file is left untouched,
                    // so later reads still see the old value.
                    if (int error = refuse(path, text)) {
                        return error;
                    }
                }
                return sysfs::write(path, text);
            });
    }
    // Linear search by chip name and channel number; throwing means a case that names a fan the
    // fixture lacks fails at once.
    const HwmonFanChannel& fan(const std::string& chip, int number) const {
        for (const auto& f : fans) {
            if (f.chip == chip && f.number == number) {
                return f;
            }
        }
        throw std::runtime_error("no such fan in the fixture");
    }
    // An unreadable file reads as "?", so before and after values can still be compared.
    std::string read(const std::string& path) const { return sysfs::readText(path).value_or("?"); }
    std::vector<std::pair<std::string, std::string>> takeWrites() {
        // Hands back the log and empties it, so each expectation sees only the writes of the step
        // just taken.
        return std::exchange(writes, {});
    }
};

using Writes = std::vector<std::pair<std::string, std::string>>;

// For each kind of fan control: take over, take over again, set a speed, hand back, and check that
// the files read exactly as they were found.
TEST(HwmonFanStateWriter, TakenAndHandedBackExactlyAsTheUserLeftIt) {
    struct Case {
        const char* name;
        void (*machine)(SysfsFixture&);
        const char* chip;
        int number;
        Writes takeOver; // switching it to manual control
        Writes handBack; // after a speed was written
        // Files whose contents must read the same before take-over and after hand-back.
        std::vector<std::string> files;
    };
    // The hand-back values (120, 80, 60, target 3000, output 2000) are what each fan held when
    // found, not the 4000 written in between.
    const Case cases[] = {
        {"a board fan at SmartFan",
         testing::userTunedDesk,
         "nct6775",
         1,
         {{"pwm1_enable", "1"}},
         {{"pwm1", "120"}, {"pwm1_enable", "2"}},
         {"pwm1", "pwm1_enable"}},
        {"a board fan at thermal cruise",
         testing::userTunedDesk,
         "nct6775",
         2,
         {{"pwm2_enable", "1"}},
         {{"pwm2", "80"}, {"pwm2_enable", "3"}},
         {"pwm2", "pwm2_enable"}},
        {"a board fan its user held manual",
         testing::userTunedDesk,
         "nct6775",
         3,
         {}, // manual already
         {{"pwm3", "60"}, {"pwm3_enable", "1"}},
         {"pwm3", "pwm3_enable"}},
        {"a closed-loop fan steered by its target",
         testing::userTunedDesk,
         "max6650",
         1,
         {},
         {{"fan1_target", "3000"}},
         {"fan1_target"}},
        {"an Apple fan",
         testing::applesmcLaptop,
         "applesmc",
         1,
         {{"fan1_manual", "1"}},
         {{"fan1_output", "2000"}, {"fan1_manual", "0"}},
         {"fan1_output", "fan1_manual"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Rig per case, so memory from one case cannot carry into the next.
        Rig rig(c.machine);
        const HwmonFanChannel& fan = rig.fan(c.chip, c.number);
        // The folder of the fan's input file, trailing slash included; every file of the case sits
        // beside it.
        const std::string folder = fan.input.substr(0, fan.input.rfind('/') + 1);
        std::vector<std::string> before;
        for (const auto& file : c.files) {
            before.push_back(rig.read(folder + file));
        }
        EXPECT_EQ(rig.writer->writeMode(fan, true), HwmonFanStateWriter::Outcome{});
        EXPECT_EQ(rig.takeWrites(), c.takeOver);
        // Take-over stores what it found even when, as for the manual and target-only fans,
        // nothing had to be written.
        EXPECT_TRUE(rig.writer->remembered(fan));
        EXPECT_EQ(rig.writer->writeMode(fan, true), HwmonFanStateWriter::Outcome{});
        EXPECT_EQ(rig.takeWrites(), Writes{}) << "already manual and ours: nothing written";
        const HwmonFanSteering steering = hwmonFanSteering(fan, {});
        // The speed goes through whichever file the steering picks, so exactly one write is
        // expected for every fan kind.
        EXPECT_EQ(rig.writer->writeTarget(fan, steering, 4000), HwmonFanStateWriter::Outcome{});
        EXPECT_EQ(rig.takeWrites().size(), 1u);
        EXPECT_EQ(rig.writer->writeMode(fan, false), HwmonFanStateWriter::Outcome{});
        EXPECT_EQ(rig.takeWrites(), c.handBack) << "duty or target first, the mode last";
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(rig.read(folder + c.files[i]), before[i]) << c.files[i];
        }
        EXPECT_FALSE(rig.writer->remembered(fan));
        EXPECT_TRUE(rig.writer->takeNotices().empty());
    }
}

// Asking for automatic control of a fan that was never taken writes nothing, whatever state it is
// in, because there is no memory to restore from.
TEST(HwmonFanStateWriter, AutomaticControlForAFanNeverTaken) {
    struct Case {
        const char* name;
        const char* chip;
        int number;
        Writes writes;
    };
    const Case cases[] = {
        {"already automatic: left alone", "nct6775", 1, {}},
        {"steered by its target alone: left alone", "max6650", 1, {}},
        // Another program's manual fan stays that program's.
        {"manual by its user: left alone", "nct6775", 3, {}},
    };
    for (const Case& c : cases) {
        Rig rig(testing::userTunedDesk);
        EXPECT_EQ(rig.writer->writeMode(rig.fan(c.chip, c.number), false),
                  HwmonFanStateWriter::Outcome{})
            << c.name;
        EXPECT_EQ(rig.takeWrites(), c.writes) << c.name;
    }
}

// Hand-back when the driver refuses the remembered mode: the writer falls back to manual at full
// duty, still reports success, and leaves one notice.
TEST(HwmonFanStateWriter, ADriverWithoutAutomaticControlIsHeldAtFullSpeedAndSaysSo) {
    Rig rig(testing::userTunedDesk);
    const HwmonFanChannel& fan = rig.fan("nct6775", 2);
    ASSERT_EQ(rig.writer->writeMode(fan, true), HwmonFanStateWriter::Outcome{});
    rig.takeWrites();
    rig.refuse = [](const std::string& path, const std::string& text) {
        // pwm2_enable accepts only manual mode 1, so restoring the remembered mode 3 fails with
        // EINVAL.
        return path.ends_with("pwm2_enable") && text != "1" ? EINVAL : 0;
    };
    EXPECT_EQ(rig.writer->writeMode(fan, false), HwmonFanStateWriter::Outcome{});
    // After the duty 80 and the refused mode 3, it writes mode 1 and then duty 255.
    EXPECT_EQ(
        rig.takeWrites(),
        (Writes{{"pwm2", "80"}, {"pwm2_enable", "3"}, {"pwm2_enable", "1"}, {"pwm2", "255"}}));
    const auto notices = rig.writer->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(
        notices[0],
        "nct6775 fan 2: its driver did not accept automatic control, so it runs at full speed");
    EXPECT_TRUE(rig.writer->takeNotices().empty()) << "told once";
}

// A hand-back whose duty and mode both time out reports an error and keeps the memory. A later
// hand-back whose mode lands forgets the fan even though the duty fails again.
TEST(HwmonFanStateWriter, AFailedDutyWriteStillGivesTheModeBackAndIsTold) {
    Rig rig(testing::userTunedDesk);
    const HwmonFanChannel& fan = rig.fan("nct6775", 1);
    ASSERT_EQ(rig.writer->writeMode(fan, true), HwmonFanStateWriter::Outcome{});
    rig.takeWrites();
    rig.refuse = [](const std::string& path, const std::string& text) {
        // The "/pwm1" suffix spares pwm1_enable, and any write of "2" hits the remembered mode;
        // the mode is still tried after the duty fails.
        return path.ends_with("/pwm1") || text == "2" ? ETIMEDOUT : 0;
    };
    // Its mode did not go back either: remembered still, for the next hand-back.
    EXPECT_EQ(rig.writer->writeMode(fan, false).kernelReturn,
              HwmonFanStateWriter::writeErrorReturn);
    EXPECT_EQ(rig.takeWrites(), (Writes{{"pwm1", "120"}, {"pwm1_enable", "2"}}));
    EXPECT_TRUE(rig.writer->remembered(fan));
    EXPECT_EQ(
        rig.writer->takeNotices(),
        (std::vector<std::string>{"nct6775 fan 1: writing 120 to pwm1 failed: Connection timed out",
                                  "nct6775 fan 1: it could not be given back its mode 2"}));

    // Back in its own mode, the fan is its driver's again: the duty that failed is told, and
    // nothing is kept to retry.
    rig.refuse = [](const std::string& path, const std::string&) {
        // Now only the duty fails, and the mode write of 2 goes through.
        return path.ends_with("/pwm1") ? ETIMEDOUT : 0;
    };
    EXPECT_EQ(rig.writer->writeMode(fan, false), HwmonFanStateWriter::Outcome{});
    EXPECT_EQ(rig.takeWrites(), (Writes{{"pwm1", "120"}, {"pwm1_enable", "2"}}));
    EXPECT_EQ(rig.read(fan.pwmEnable.value()), "2");
    EXPECT_EQ(rig.writer->takeNotices(),
              std::vector<std::string>{
                  "nct6775 fan 1: writing 120 to pwm1 failed: Connection timed out"});
    EXPECT_FALSE(rig.writer->remembered(fan));
}

// For a fan found manual at duty 60, giving back mode 1 changes nothing. So the memory is kept
// until the duty itself is written back.
TEST(HwmonFanStateWriter, AFanItsUserHeldManualIsKeptUntilItsDutyIsBack) {
    Rig rig(testing::userTunedDesk);
    const HwmonFanChannel& fan = rig.fan("nct6775", 3); // manual at 60 when found
    ASSERT_EQ(rig.writer->writeMode(fan, true), HwmonFanStateWriter::Outcome{});
    ASSERT_EQ(rig.writer->writeTarget(fan, hwmonFanSteering(fan, {}), 4000),
              HwmonFanStateWriter::Outcome{});
    rig.refuse = [](const std::string& path, const std::string&) {
        return path.ends_with("/pwm3") ? EIO : 0;
    };
    // The duty fails with EIO: the hand-back reports an error and, unlike the fan given back mode
    // 2 above, keeps its memory.
    EXPECT_EQ(rig.writer->writeMode(fan, false).kernelReturn,
              HwmonFanStateWriter::writeErrorReturn);
    EXPECT_TRUE(rig.writer->remembered(fan));
    rig.refuse = nullptr;
    // With refusals cleared, the retry writes 60 back and forgets the fan.
    EXPECT_EQ(rig.writer->writeMode(fan, false), HwmonFanStateWriter::Outcome{});
    EXPECT_EQ(rig.read(fan.pwm.value()), "60");
    EXPECT_FALSE(rig.writer->remembered(fan));
}

// When any part of the state cannot be read or stored, take-over writes nothing, reports an error,
// keeps no memory and leaves exactly one notice.
TEST(HwmonFanStateWriter, AFanWhoseStateCannotBeKeptIsNeverTaken) {
    struct Case {
        const char* name;
        std::function<void(Rig&, const HwmonFanChannel&)> spoil;
        const char* notice;
    };
    const Case cases[] = {
        {"its mode cannot be read",
         [](Rig& rig, const HwmonFanChannel& fan) {
             // Dropping the root and its slash turns the absolute path into the relative one
             // fixture.write takes; "auto" is not a number the mode can be read as.
             rig.fixture.write(fan.pwmEnable->substr(rig.fixture.root().size() + 1), "auto");
         },
         "nct6775 fan 1: not taken over: its mode (pwm1_enable) cannot be read, so it could not "
         "be handed back as it was"},
        {"its duty cannot be read",
         [](Rig& rig, const HwmonFanChannel& fan) {
             // An empty duty file gives no value to remember.
             rig.fixture.write(fan.pwm->substr(rig.fixture.root().size() + 1), "");
         },
         "nct6775 fan 1: not taken over: its setting (pwm1) cannot be read, so it could not be "
         "handed back as it was"},
        {"its memory cannot be written",
         [](Rig& rig, const HwmonFanChannel&) {
             // A plain file at state stands where the memory folder must go, so nothing can be
             // stored.
             rig.fixture.write("state", "a file where the folder would be");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(testing::userTunedDesk);
        const HwmonFanChannel& fan = rig.fan("nct6775", 1);
        c.spoil(rig, fan);
        EXPECT_EQ(rig.writer->writeMode(fan, true).kernelReturn,
                  HwmonFanStateWriter::writeErrorReturn);
        EXPECT_TRUE(rig.takeWrites().empty()) << "nothing switched";
        EXPECT_FALSE(rig.writer->remembered(fan));
        const auto notices = rig.writer->takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        if (c.notice) {
            EXPECT_EQ(notices[0], c.notice);
        } else {
            // rfind at position 0 checks only the start of the notice; its end names the memory
            // folder, which depends on the fixture's root.
            EXPECT_EQ(notices[0].rfind("nct6775 fan 1: not taken over: what it is set to cannot "
                                       "be kept in ",
                                       0),
                      0u)
                << notices[0];
        }
    }
}

// Maps each errno a driver can return to the kernel return take-over reports, then checks that
// invalid speeds are refused and huge ones capped.
TEST(HwmonFanStateWriter, RefusedWritesAndBadSpeeds) {
    struct Case {
        int error;
        std::int32_t kernelReturn;
    };
    const Case cases[] = {{0, SMCReturn::success},
                          {EACCES, SMCReturn::notPrivileged},
                          {EROFS, SMCReturn::notPrivileged},
                          {EPERM, SMCReturn::notPermitted},
                          {EIO, HwmonFanStateWriter::writeErrorReturn},
                          {ETIMEDOUT, HwmonFanStateWriter::writeErrorReturn}};
    for (const Case& c : cases) {
        Rig rig(testing::userTunedDesk);
        // Every write gets c.error, and 0 lets them all through. The lambda holds c by reference,
        // which stays valid because the Rig dies within the iteration.
        rig.refuse = [&c](const std::string&, const std::string&) { return c.error; };
        const HwmonFanChannel& fan = rig.fan("nct6775", 1);
        EXPECT_EQ(rig.writer->writeMode(fan, true).kernelReturn, c.kernelReturn) << c.error;
        // Refused, nothing changed and nothing is kept to give back; a write that timed out
        // may still land, and what it found stays remembered.
        EXPECT_EQ(rig.writer->remembered(fan).has_value(), c.error == 0 || c.error == ETIMEDOUT)
            << c.error;
    }
    Rig rig(testing::userTunedDesk);
    const HwmonFanChannel& fan = rig.fan("max6650", 1);
    const HwmonFanSteering steering = hwmonFanSteering(fan, {});
    // A negative, NaN or infinite speed is refused with badArgumentResult before anything is
    // written.
    for (float rpm :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(rig.writer->writeTarget(fan, steering, rpm).result,
                  HwmonFanStateWriter::badArgumentResult)
            << rpm;
    }
    EXPECT_TRUE(rig.takeWrites().empty());
    // 1e9 RPM is accepted but written as 100000.
    EXPECT_EQ(rig.writer->writeTarget(fan, steering, 1e9f), HwmonFanStateWriter::Outcome{});
    EXPECT_EQ(rig.takeWrites(), (Writes{{"fan1_target", "100000"}})) << "capped";
}

// A memory entry keyed by an id of over 5000 characters comes back intact; a 70000-character id is
// refused and leaves the list unchanged.
TEST(FanControlMemory, ALongIdentityIsRecalledWhole) {
    SysfsFixture fixture;
    FanControlMemory memory(fixture.root() + "/state");
    const std::string id = "/devices/" + std::string(5000, 'p') + ":nct6775:fan1";
    const FanControlMemory::Original original{2, 120, std::nullopt};
    ASSERT_TRUE(memory.remember(id, original));
    EXPECT_EQ(memory.recall(id), original);
    EXPECT_EQ(memory.rememberedChannels(), std::vector<std::string>{id});
    // Beyond what could ever be read back, nothing is stored as if it could.
    EXPECT_FALSE(memory.remember(std::string(70000, 'q'), original));
    EXPECT_EQ(memory.rememberedChannels(), std::vector<std::string>{id});
}

// A second take-over after the duty changed does not overwrite the memory, and a separate writer
// over the same folder reads that memory and hands back from it.
TEST(HwmonFanStateWriter, TheFirstStateTakenIsTheOneToGoBackTo) {
    Rig rig(testing::userTunedDesk);
    const HwmonFanChannel& fan = rig.fan("nct6775", 2);
    rig.writer->takeOver(fan);
    // The fan's duty changes from 80 to 200 between the two take-overs.
    rig.fixture.write("devices/platform/nct6775.656/hwmon/hwmon2/pwm2", "200");
    rig.writer->takeOver(fan); // a later take-over keeps the first memory
    EXPECT_EQ(rig.writer->remembered(fan), (FanControlMemory::Original{3, 80, std::nullopt}));
    // Another process finds the same memory.
    HwmonFanStateWriter later(rig.fixture.root() + "/state", sysfs::write);
    EXPECT_EQ(later.remembered(fan), rig.writer->remembered(fan));
    EXPECT_EQ(later.writeMode(fan, false), HwmonFanStateWriter::Outcome{});
    // Duty 80 from the first take-over, not the 200 seen by the second.
    EXPECT_EQ(rig.fixture.read("devices/platform/nct6775.656/hwmon/hwmon2/pwm2"), "80");
    // The first writer reads the same memory folder, so the other writer's hand-back has cleared
    // it for both.
    EXPECT_FALSE(rig.writer->remembered(fan));
}

} // namespace
} // namespace ventoral

#include "platform/sysfs/SysfsFiles.h"
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

namespace fs = std::filesystem;

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

TEST(SysfsAttribute, ReadsAsAWholePathReadDoes) {
    testing::TemporaryFolder folder;
    const std::string hwmon = folder.path() + "/hwmon2";
    put(hwmon + "/fan1_input", "1100\n");
    put(hwmon + "/pwm1", "  +80\t\n");
    put(hwmon + "/name", "nct6775\n");
    for (const char* name : {"fan1_input", "pwm1", "name", "missing"}) {
        const std::string path = hwmon + "/" + name;
        sysfs::Attribute attribute(path);
        EXPECT_EQ(attribute.read().text, sysfs::read(path).text) << name;
        EXPECT_EQ(attribute.read().error, sysfs::read(path).error) << name;
        EXPECT_EQ(attribute.readInteger(), sysfs::readInteger(path)) << name;
    }
    EXPECT_EQ(sysfs::Attribute(hwmon + "/fan1_input").readInteger(), 1100);
    EXPECT_EQ(sysfs::Attribute().read().error, ENOENT);
}

TEST(SysfsAttribute, EachReadIsCountedAsAnOpenOfTheFile) {
    testing::TemporaryFolder folder;
    const std::string path = folder.path() + "/hwmon0/temp1_input";
    put(path, "48250\n");
    sysfs::Attribute attribute(path);
    (void)attribute.read(); // the folder's own opening comes first
    sysfs::OpenCounter counter;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attribute.readInteger(), 48250);
    }
    EXPECT_EQ(counter.opens(), (std::map<std::string, int>{{path, 3}}));
}

TEST(SysfsAttribute, AttributesOfOneFolderShareOneDescriptor) {
    testing::TemporaryFolder folder;
    std::vector<sysfs::Attribute> attributes;
    for (int n = 1; n <= 6; ++n) {
        put(folder.path() + "/hwmon2/fan" + std::to_string(n) + "_input", "900");
    }
    const auto before = openDescriptors();
    for (int n = 1; n <= 6; ++n) {
        attributes.emplace_back(folder.path() + "/hwmon2/fan" + std::to_string(n) + "_input");
        EXPECT_EQ(attributes.back().readInteger(), 900);
    }
    EXPECT_EQ(openDescriptors(), before + 1);
    attributes.clear();
    EXPECT_EQ(openDescriptors(), before);
}

// What a driver bound again, a channel that went away and a folder that comes later look like.
TEST(SysfsAttribute, FoldersThatChangeUnderneath) {
    testing::TemporaryFolder folder;
    const std::string hwmon = folder.path() + "/hwmon2";
    put(hwmon + "/fan1_input", "900");
    sysfs::Attribute fan(hwmon + "/fan1_input");
    ASSERT_EQ(fan.readInteger(), 900);

    // Removed and made again at the same path: the new folder's file is read, and the old
    // folder is let go, however often it happens (a fan controller plugged in again and again).
    const auto held = openDescriptors();
    for (int again = 0; again < 5; ++again) {
        fs::remove_all(hwmon);
        EXPECT_EQ(fan.read().error, ENOENT);
        put(hwmon + "/fan1_input", std::to_string(1250 + again));
        EXPECT_EQ(fan.readInteger(), 1250 + again);
    }
    EXPECT_EQ(openDescriptors(), held);

    // A file gone from a folder that stays: absent, and asking again holds nothing more open.
    fs::remove(hwmon + "/fan1_input");
    const auto before = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(fan.read().error, ENOENT);
    }
    EXPECT_EQ(openDescriptors(), before);
    put(hwmon + "/fan1_input", "1300");
    EXPECT_EQ(fan.readInteger(), 1300);

    // A folder that did not exist when the attribute was made.
    sysfs::Attribute later(folder.path() + "/hwmon5/temp1_input");
    EXPECT_EQ(later.read().error, ENOENT);
    put(folder.path() + "/hwmon5/temp1_input", "38850");
    EXPECT_EQ(later.readInteger(), 38850);
}

// A pipe stands in for an attribute whose driver never answers: the writer is not opened until
// something reads.
TEST(SysfsWriteWithin, AWriteThatNeverEndsCostsItsCallerOnlyTheLimit) {
    testing::TemporaryFolder folder;
    const std::string hung = folder.path() + "/pwm2";
    ASSERT_EQ(::mkfifo(hung.c_str(), 0600), 0);
    const std::string plain = folder.path() + "/pwm1";
    put(plain, "80\n");

    EXPECT_EQ(sysfs::writeWithin(hung, "100", std::chrono::milliseconds(50)), ETIMEDOUT);
    // While it is stuck, another write to it fails at once however long it may wait.
    EXPECT_EQ(sysfs::writeWithin(hung, "110", std::chrono::hours(1)), ETIMEDOUT);
    // Other files are written as ever (those beside it with a short wait), and their errors are
    // theirs.
    EXPECT_EQ(sysfs::writeWithin(plain, "90", std::chrono::hours(1)), 0);
    EXPECT_EQ(sysfs::readText(plain), "90");
    EXPECT_EQ(sysfs::writeWithin(folder.path() + "/missing", "1", std::chrono::hours(1)), ENOENT);

    // Beside a stuck file, a second one that hangs is given up after a short wait however long
    // its caller would wait (the test would hang otherwise).
    const std::string alsoHung = folder.path() + "/pwm3";
    ASSERT_EQ(::mkfifo(alsoHung.c_str(), 0600), 0);
    EXPECT_EQ(sysfs::writeWithin(alsoHung, "100", std::chrono::hours(1)), ETIMEDOUT);
    const int alsoReader = ::open(alsoHung.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(alsoReader, 0); // lets that write end
    EXPECT_TRUE(testing::waitUntil(
        [&] { return sysfs::writeWithin(alsoHung, "1", std::chrono::hours(1)) == 0; }, 10));
    ::close(alsoReader);

    // Once the stuck write ends, the file is written again.
    const int reader = ::open(hung.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(testing::waitUntil(
        [&] { return sysfs::writeWithin(hung, "120", std::chrono::hours(1)) == 0; }, 10));
    char received[16] = {};
    EXPECT_GT(::read(reader, received, sizeof received - 1), 0);
    EXPECT_EQ(std::string(received), "100120");
    // A reader that leaves makes the next write fail, without SIGPIPE ending the process.
    ::close(reader);
    EXPECT_EQ(sysfs::writeWithin(hung, "130", std::chrono::milliseconds(50)), ETIMEDOUT);
    const int late = ::open(hung.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(late, 0);
    ::close(late); // the stuck writer opens, then finds nobody to read
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            const int again = ::open(hung.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int error = sysfs::writeWithin(hung, "140", std::chrono::hours(1));
            ::close(again);
            return error != ETIMEDOUT;
        },
        10));
}

} // namespace
} // namespace ventoral

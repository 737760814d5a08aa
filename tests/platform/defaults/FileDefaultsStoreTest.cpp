/*
 * Tests a store that keeps each key's bytes as one file in a per-user folder. It checks exact
 * round trips, refuses keys that are not plain file names, keeps the old document when a replace
 * fails, and clears temporaries left by interrupted writes. The fixture gives each test a fresh
 * folder under the system temp directory; tests build a store on it, then inspect the files on
 * disk directly. Unusable entries (FIFOs, folders, oversized files, dangling or foreign links) are
 * reported with a reason and can be set aside so the key becomes writable again, and the folder's
 * location follows XDG_CONFIG_HOME.
 */
#include "platform/defaults/FileDefaultsStore.h"

#include "core/presets/FanPresetManager.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

class FileDefaultsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root name joins the process id and the test's name so concurrent runs and separate
        // tests do not share a folder, and remove_all clears whatever an earlier crashed run left
        // there.
        root_ = fs::temp_directory_path() /
                ("ventoral-defaults-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // The store's folder sits two levels below the root and is not created here: the store, or
        // the test itself, must make it.
        folder_ = (root_ / "config" / "com.tesvane.VentoralController").string();
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner permissions are restored first because a test may leave the folder read-only,
        // which would stop remove_all deleting what is inside; errors are ignored so cleanup
        // cannot fail a test.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    std::string folder_;
};

TEST_F(FileDefaultsStoreTest, StoresBytesExactlyInAPrivateFolder) {
    FileDefaultsStore store(folder_);
    EXPECT_FALSE(store.data("com.tesvane.activePreset.v1"));
    // Thirteen bytes with a newline and an embedded NUL, so the round trip shows the store keeps
    // binary content rather than stopping at the first zero byte.
    const std::string bytes("{\"a\":1}\n\0tail", 13);
    ASSERT_TRUE(store.setData("com.tesvane.activePreset.v1", bytes));
    EXPECT_EQ(store.data("com.tesvane.activePreset.v1"), bytes);
    ASSERT_TRUE(store.setData("com.tesvane.activePreset.v1", "x"));
    EXPECT_EQ(store.data("com.tesvane.activePreset.v1"), "x");
    struct stat info {};
    ASSERT_EQ(stat(folder_.c_str(), &info), 0);
    // The folder the store creates carries only the owner's read, write and search bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Only the document itself is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(FileDefaultsStoreTest, RefusesKeysThatAreNotPlainFileNames) {
    FileDefaultsStore store(folder_);
    // Empty, parent-relative, nested, dot-prefixed and space-containing keys are each refused for
    // both writing and reading.
    for (const char* key : {"", "../escape", "a/b", ".hidden", "sp ace"}) {
        EXPECT_FALSE(store.setData(key, "x")) << key;
        EXPECT_FALSE(store.data(key)) << key;
    }
    // Confirms the parent-relative key created nothing beside the store's folder.
    EXPECT_FALSE(fs::exists(root_ / "config" / "escape"));
}

TEST_F(FileDefaultsStoreTest, AFailedWriteKeepsTheOldDocument) {
    FileDefaultsStore store(folder_);
    ASSERT_TRUE(store.setData("key", "old"));
    if (geteuid() == 0) {
        // Root ignores folder permissions; a folder in place of the file makes rename fail.
        fs::remove(fs::path(folder_) / "key");
        fs::create_directories(fs::path(folder_) / "key" / "inside");
        EXPECT_FALSE(store.setData("key", "new"));
        EXPECT_TRUE(fs::is_directory(fs::path(folder_) / "key"));
    } else {
        // A read-and-search-only folder still lets the old file be read but blocks creating a
        // temporary beside it and renaming it over the key.
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(store.setData("key", "new"));
        fs::permissions(folder_, fs::perms::owner_all);
        EXPECT_EQ(store.data("key"), "old");
    }
    // Either way the failed write leaves no temporary behind: only the old file, or the blocking
    // folder, remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(FileDefaultsStoreTest, LeftoverTemporaryFileIsHarmless) {
    FileDefaultsStore store(folder_);
    ASSERT_TRUE(store.setData(FanPresetManager::activePresetKey, R"({"manualFixed":{}})"));
    // A truncated document named by the temporary-file pattern, as an interrupted write leaves it;
    // the manager must read the real key and ignore this one.
    std::ofstream(fs::path(folder_) /
                  (std::string(FanPresetManager::activePresetKey) + ".tmp-abc123"))
        << R"({"builtin":{"_0":"Tu)";
    FanPresetManager manager(std::make_shared<FileDefaultsStore>(folder_));
    EXPECT_EQ(manager.activeSelection(), ActivePresetSelection::manualFixed());
    manager.setActiveSelection(ActivePresetSelection::builtin(BuiltinPresetType::silent));
    // Reopening proves the new selection reached the real file despite the leftover temporary.
    FanPresetManager reopened(std::make_shared<FileDefaultsStore>(folder_));
    EXPECT_EQ(reopened.activeSelection(),
              ActivePresetSelection::builtin(BuiltinPresetType::silent));
}

// Each case plants a different unusable entry at the key and expects read to report it unusable
// with that reason; setAside then renames it to a key.unusable- name, after which the key reads
// absent and accepts a new write.
TEST_F(FileDefaultsStoreTest, WhatCannotBeUsedIsSaidAndKeptNeverHangs) {
    const std::string key = FanPresetManager::userDefaultsKey;
    const fs::path path = fs::path(folder_) / key;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ::mkfifo(path.c_str(), 0600); }, "is not a regular file"},
        {"a folder", [&] { fs::create_directories(path); }, "is not a regular file"},
        {"over 1 MB",
         [&] {
             std::ofstream(path) << std::string(FileDefaultsStore::maximumDocumentBytes + 1, ' ');
         },
         "is larger than 1 MB"},
        {"a link to nothing", [&] { fs::create_symlink(folder_ + "/gone", path); },
         "is a link to a file that does not exist"},
        {"a link to somebody else's file",
         [&] {
             std::ofstream(root_ / "theirs") << "[]";
             ASSERT_EQ(::chown((root_ / "theirs").c_str(), 65534, 65534), 0);
             fs::create_symlink(root_ / "theirs", path);
         },
         "is a link to a file that is not yours"},
    };
    for (const auto& c : cases) {
        if (geteuid() != 0 && std::string(c.name) == "a link to somebody else's file") {
            continue; // giving a file away needs root
        }
        // Every case starts from an empty folder so one case's leftovers cannot change the next
        // case's result.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        c.prepare();
        FileDefaultsStore store(folder_);
        EXPECT_EQ(store.read(key), (StoredValue{StoredValue::State::unusable, {}, c.reason}))
            << c.name;
        auto keptAs = store.setAside(key);
        ASSERT_TRUE(keptAs) << c.name;
        EXPECT_EQ(keptAs->rfind(key + ".unusable-", 0), 0u) << *keptAs;
        // symlink_status is used so that a moved dangling link still counts as existing.
        EXPECT_TRUE(fs::exists(fs::symlink_status(fs::path(folder_) / *keptAs))) << c.name;
        EXPECT_EQ(store.read(key).state, StoredValue::State::absent) << c.name;
        ASSERT_TRUE(store.setData(key, "[]")) << c.name;
        EXPECT_EQ(store.data(key), "[]") << c.name;
    }
    if (geteuid() == 0) {
        // This runs after setAside moved the foreign link away, so the later write created a new
        // file rather than following the link.
        EXPECT_EQ(readFile((root_ / "theirs").string()), "[]"); // never written through
    }
}

// Unlike a link to another owner's file, a link to a file the user owns is followed for both
// reading and writing.
TEST_F(FileDefaultsStoreTest, ALinkIntoTheUsersOwnFilesIsReadAndWrittenThrough) {
    fs::create_directories(folder_);
    const fs::path dotfiles = root_ / "dotfiles" / "presets.json";
    fs::create_directories(dotfiles.parent_path());
    std::ofstream(dotfiles) << "[]";
    const fs::path link = fs::path(folder_) / FanPresetManager::userDefaultsKey;
    fs::create_symlink(dotfiles, link);
    FileDefaultsStore store(folder_);
    EXPECT_EQ(store.data(FanPresetManager::userDefaultsKey), "[]");
    ASSERT_TRUE(store.setData(FanPresetManager::userDefaultsKey, "[1]"));
    EXPECT_TRUE(fs::is_symlink(link)); // the link stays a link
    EXPECT_EQ(readFile(dotfiles.string()), "[1]");
}

TEST_F(FileDefaultsStoreTest, OpeningClearsAwayWhatInterruptedWritesLeft) {
    fs::create_directories(folder_);
    const std::string key = FanPresetManager::activePresetKey;
    const fs::path stale = fs::path(folder_) / (key + ".tmp-AbC123");
    const fs::path killed = fs::path(folder_) / (key + ".tmp-KiL456"); // a second ago
    const fs::path writing = fs::path(folder_) / (key + ".tmp-XyZ789");
    const fs::path foreign = fs::path(folder_) / "notes.tmp-AbC123x";
    for (const fs::path& file : {stale, killed, writing, foreign}) {
        std::ofstream(file) << "{";
    }
    // Backdating by an hour makes the stale and foreign files look old; killed stays young, so
    // only the absence of a lock can mark it abandoned.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(stale, old);
    fs::last_write_time(foreign, old);
    // A writer holds its temporary locked until the rename.
    const int writer = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    // The exclusive lock marks writing as in use, so the store must keep it; once the lock is
    // dropped, the second store removes it.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    FileDefaultsStore store(folder_);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(killed)); // young, but nobody writes it any more
    EXPECT_TRUE(fs::exists(writing));
    EXPECT_TRUE(fs::exists(foreign)); // not this program's pattern
    ::close(writer);
    FileDefaultsStore later(folder_);
    EXPECT_FALSE(fs::exists(writing));
}

TEST_F(FileDefaultsStoreTest, UserFolderFollowsXdgConfigHome) {
    // HOME is fixed so the fallback path is predictable. An absolute XDG_CONFIG_HOME wins, while a
    // relative one is ignored in favour of HOME/.config.
    testing::ScopedEnvironmentVariable home("HOME", "/tmp/home-fixture");
    {
        testing::ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", "/tmp/xdg-fixture");
        EXPECT_EQ(FileDefaultsStore::userFolder(),
                  "/tmp/xdg-fixture/com.tesvane.VentoralController");
    }
    testing::ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(FileDefaultsStore::userFolder(),
              "/tmp/home-fixture/.config/com.tesvane.VentoralController");
}

} // namespace
} // namespace ventoral

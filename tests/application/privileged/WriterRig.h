/*
 * Builds a test rig for `PrivilegedSMCWriter`. The rig holds a temporary folder of fake
 * `systemctl` and `sudo` scripts, an emulated two-fan controller whose writes are recorded by key,
 * and a queue that stands in for the main thread. `Rig::writer` builds the writer once, on first
 * use, and wires its platform hooks to the rig's fields, so `busAddress` must be set before that
 * first call. Completions the writer posts to the main thread run only while a test pumps
 * `MainQueue`, usually through `Rig::wait` with an `Outcome`. `packaged` and `installed` lay down
 * fake helper scripts and a unit file whose state the fake `systemctl` reports.
 */
#pragma once

#include "application/privileged/PrivilegedSMCWriter.h"
#include "platform/smc/EmulatedSmcTransport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeProfileDaemon.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SysfsFixture.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace ventoral::testing {

namespace fs = std::filesystem;
using Mode = PrivilegedWriteMode;
using Clock = std::chrono::steady_clock;

// The main thread of these tests: jobs posted to it run when the test pumps.
class MainQueue {
public:
    void post(std::function<void()> job) {
        {
            std::lock_guard guard(mutex_);
            jobs_.push_back(std::move(job));
        }
        // Notifying after the guard is released lets a waiting pumpUntil take the lock at once.
        wake_.notify_all();
    }
    // Runs posted jobs on this thread until `done` holds or the time is up.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            std::vector<std::function<void()>> jobs;
            {
                std::unique_lock lock(mutex_);
                // The predicate is checked before the deadline, so pending jobs still run even
                // after the deadline has passed; on a timeout the last `done()` is returned, which
                // can still be true if the condition changed without a job being posted.
                if (!wake_.wait_until(lock, deadline, [&] { return !jobs_.empty(); })) {
                    return done();
                }
                // Swapping the jobs out lets them run without the lock, so a job may post further
                // jobs, which run on the next pass of the loop.
                jobs.swap(jobs_);
            }
            for (auto& job : jobs) {
                job();
            }
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::function<void()>> jobs_;
};

// One completion: how many times it ran, on which thread, with what.
struct Outcome {
    int calls = 0;
    std::thread::id thread;
    WriteResult result;
    // The completion captures this Outcome by pointer, so the Outcome must outlive every call to
    // it; each call bumps the count and overwrites thread and result.
    WriteCompletion completion() {
        return [this](WriteResult r) {
            ++calls;
            thread = std::this_thread::get_id();
            result = std::move(r);
        };
    }
};

// A write failure by the text it carries; anything else by its description.
inline std::string describe(const WriteResult& r) {
    if (!r) {
        return "success";
    }
    // Write failures compare by their payload text, so a test can match a helper's message
    // exactly.
    return r->kind() == SMCError::Kind::writeFailed ? r->payload() : std::string(r->what());
}

// A transport that notes the keys written, in order, on the way to the emulated controller.
class RecordingTransport final : public SmcTransport {
public:
    RecordingTransport(std::unique_ptr<SmcTransport> inner, std::vector<std::string>& writes)
        : inner_(std::move(inner)), writes_(writes) {}
    bool open() override { return inner_->open(); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    Reply call(const SMCRecordBytes& input) override {
        SMCKeyData_t record = fromBytes(input);
        // Only write commands are recorded; reads and other commands pass straight through.
        if (record.data8 == SMCCommand::writeBytes) {
            writes_.push_back(stringFromFourCharCode(record.key));
        }
        return inner_->call(input);
    }

private:
    std::unique_ptr<SmcTransport> inner_;
    // This refers to the Rig's smcWrites, which must outlive the transport.
    std::vector<std::string>& writes_;
};

inline EmulatedSmcTransport::Key key(const std::string& type, double value) {
    // The size follows the type: "flt " is 4 bytes, "ui8 " is 1, and anything else, such as
    // "ui16", is 2.
    std::size_t size = type == "flt " ? 4 : type == "ui8 " ? 1 : 2;
    return {type, EmulatedSmcTransport::encodeNumber(value, type, size), true, true, 0};
}

// A writer over a prefix of fake programs: systemctl reads the unit's state from a file, sudo
// runs its command unless told a password is needed, helpers log their arguments.
class Rig {
public:
    explicit Rig(uid_t euid = 1000) : euid_(euid) {
        // The script finds the prefix by stripping its own path and logs every call; for
        // is-enabled it prints unit-state, or "not-found" with exit 4 when that file is absent,
        // and succeeds only when the state reads "enabled".
        writeScript(prefix() + "/usr/bin/systemctl", R"sh(p="${0%/usr/bin/systemctl}"
echo "$*" >> "$p/systemctl.log"
if [ "$1" = is-enabled ]; then
  if [ -e "$p/unit-state" ]; then cat "$p/unit-state"; else echo not-found; exit 4; fi
  [ "$(cat "$p/unit-state")" = enabled ]; exit $?
fi
exit 0
)sh");
        // Without -n it exits 99; with a sudo-needs-password file it fails like a password prompt
        // with exit 1; otherwise it execs the rest of the command.
        writeScript(prefix() + "/usr/bin/sudo", R"(p="${0%/usr/bin/sudo}"
[ "$1" = -n ] || exit 99
shift
if [ -e "$p/sudo-needs-password" ]; then echo "sudo: a password is required" >&2; exit 1; fi
exec "$@"
)");
        // FNum declares two fans, matching the F0Md and F1Md mode keys.
        controller = std::make_unique<SMCService>(std::make_unique<RecordingTransport>(
            std::make_unique<EmulatedSmcTransport>(
                std::map<std::string, EmulatedSmcTransport::Key>{{"FNum", key("ui8 ", 2)},
                                                                 {"F0Md", key("ui8 ", 0)},
                                                                 {"F1Md", key("ui8 ", 0)},
                                                                 {"FS! ", key("ui16", 0)},
                                                                 {"F1Tg", key("flt ", 0)}},
                true),
            smcWrites));
    }

    std::shared_ptr<PrivilegedSMCWriter> writer() {
        // The writer is built once: later changes to busAddress are not seen, but euid_,
        // controller and elevation are read through lambdas on every use.
        if (!writer_) {
            PrivilegedWriterPlatform p;
            p.rootPrefix = prefix();
            p.effectiveUid = [this] { return euid_; };
            p.smc = [this]() -> SMCService& { return *controller; };
            // With no bus address the opener yields nullptr, so the writer runs without a system
            // bus.
            p.systemBus = busAddress.empty() ? BusOpener([] { return nullptr; }) : openSystemBus;
            p.postToMain = [this](std::function<void()> job) { main.post(std::move(job)); };
            // Each command is recorded before elevation runs, so a test can inspect commands even
            // when elevation fails.
            p.runElevated = [this](const std::vector<std::string>& command) {
                elevated.push_back(command);
                return elevation(command);
            };
            p.currentDirectory = workspace();
            p.sysfsRoot = machine.root();
            writer_ = PrivilegedSMCWriter::make(std::move(p));
        }
        return writer_;
    }

    std::string prefix() const { return root_.path() + "/root"; }
    std::string workspace() const { return root_.path() + "/it's mine"; }
    std::string buildHelper() const { return workspace() + "/build/debug/helper/VentoralHelper"; }
    std::string log() const { return readFile(root_.path() + "/helper.log"); }

    // A fake helper at `path` that logs its arguments and then does `then`.
    void helper(const std::string& path, mode_t mode, const std::string& then = "exit 0\n") {
        // The log line holds the arguments joined by spaces, and `then` decides the exit.
        writeScript(path, "echo \"$*\" >> '" + root_.path() + "/helper.log'\n" + then, mode);
    }
    // A distribution package's files: its helper copies, its unit in that state.
    void packaged(bool setuidCommand, const char* unitState) {
        const InstallLayout layout = InstallLayout::packaged(prefix());
        helper(layout.daemonBinary(), 0755);
        // Mode 04755 sets the setuid bit on the command helper.
        helper(layout.commandBinary(), setuidCommand ? 04755 : 0755);
        fs::create_directories(fs::path(layout.unitFile()).parent_path());
        std::ofstream(layout.unitFile()) << "[Unit]\n";
        std::ofstream(prefix() + "/unit-state") << unitState << "\n";
    }
    void installed(bool setuid, const char* unitState) {
        // This builds the writer, so any busAddress set afterwards has no effect.
        PrivilegedSMCWriter& w = *writer();
        helper(w.helperInstalledPath(), setuid ? 04755 : 0755);
        helper(w.localBinPath(), setuid ? 04755 : 0755);
        fs::create_directories(fs::path(w.launchDaemonPlistPath()).parent_path());
        std::ofstream(w.launchDaemonPlistPath()) << "[Unit]\n";
        // With a null state no unit-state file is written, and systemctl reports not-found unless
        // one already exists.
        if (unitState) {
            std::ofstream(prefix() + "/unit-state") << unitState << "\n";
        }
    }
    Outcome wait(Outcome& o, double seconds = 10) {
        main.pumpUntil([&] { return o.calls > 0; }, seconds);
        // A copy is returned; if the time runs out, its calls count is still 0.
        return o;
    }

    TemporaryFolder root_;
    uid_t euid_;
    std::vector<std::string> smcWrites;
    std::unique_ptr<SMCService> controller;
    SysfsFixture machine;
    MainQueue main;
    std::vector<std::vector<std::string>> elevated;
    // By default every elevation succeeds with no output.
    std::function<ElevationOutcome(const std::vector<std::string>&)> elevation =
        [](const std::vector<std::string>&) {
            return ElevationOutcome{ElevationOutcome::Kind::succeeded, {}};
        };
    std::string busAddress;

private:
    std::shared_ptr<PrivilegedSMCWriter> writer_;
};

} // namespace ventoral::testing

// The helper's command line (argument vectors from the input) and its bus methods with any
// arguments, writing to a fixture machine.
#include "fuzz/FuzzInput.h"
#include "helper/cli/HelperCommandLine.h"
#include "helper/daemon/HelperRequests.h"
#include "platform/hwmon/HwmonSmcTransport.h"
#include "tests/support/SysfsFixture.h"

#include <sstream>

using namespace ventoral;

namespace {

// One fixture, built on the first call and never deleted, so every input writes into the same
// sysfs tree that nct6775Desktop filled, and what one input leaves there is seen by the next.
testing::SysfsFixture& machine() {
    static testing::SysfsFixture* fixture = [] {
        auto* f = new testing::SysfsFixture;
        testing::nct6775Desktop(*f);
        return f;
    }();
    return *fixture;
}

// Each call builds a fresh operator over the fixture's root, with the memory folder
// FanControlMemory::folderFor derives from that root.
std::unique_ptr<DirectSMCOperator> fixtureOperator() {
    const std::string root = machine().root();
    return std::make_unique<DirectSMCOperator>(
        std::make_unique<HwmonSmcTransport>(root, FanControlMemory::folderFor(root)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    // The first boolean chooses between the whole command line and the bus request methods called
    // directly.
    if (in.boolean()) {
        // Besides command words, the list holds an empty string, an upper-case "PING" and the
        // metrics folder flag, so the usage and unknown-command paths are reached too.
        static const char* const commands[] = {
            "ping",    "status", "install", "set-rpm",   "set-mode", "reset-auto",
            "set-lpm", "",       "PING",    "uninstall", "metrics",  "--metrics-textfile-dir"};
        std::vector<std::string> arguments;
        if (in.boolean()) {
            arguments.push_back(in.pick(commands));
        }
        // Zero to three further free-text arguments follow the optional command.
        for (int n = in.byte() % 4; n > 0; --n) {
            arguments.push_back(in.text(16));
        }
        std::ostringstream out, err;
        ThermalHold hold("");
        // The effective id is 0 or 1000 and the real id equals it or is 1000, so plain root runs,
        // plain user runs and set-user-id runs (effective 0, real 1000) all occur.
        const uid_t euid = in.boolean() ? 0u : 1000u;
        HelperServices services{
            fixtureOperator,
            [](bool) { return true; },
            [] { return false; },
            [](const std::function<void()>&) { return false; },
            [](DirectSMCOperator&, const std::optional<std::string>&) { return 0; },
            [](DirectSMCOperator&) { return std::string(); },
            euid,
            in.boolean() ? euid : 1000u,
            hold,
            [&in](const char*) { return in.boolean(); },
            out,
            err};
        int status = runHelperCommandLine(arguments, services);
        // Any exit status outside 0 to 2 stops the run as a crash.
        if (status < 0 || status > 2) {
            __builtin_trap();
        }
        return 0;
    }
    auto smc = fixtureOperator();
    FanCustody custody;
    ThermalHold hold("");
    std::ostringstream log;
    // The caller check allows a sender of even length and refuses an odd one, so both outcomes are
    // met.
    HelperRequests requests(
        *smc, [](bool) { return false; }, 0, custody, [] {}, hold,
        [](const std::string& sender, const char*) { return sender.size() % 2 == 0; }, log);
    // Zero to five calls, each with its own sender; custody is released for that sender after each
    // call, whichever request ran.
    for (int n = in.byte() % 6; n > 0; --n) {
        std::string sender = in.text(6);
        switch (in.byte() % 5) {
        case 0:
            (void)requests.ping();
            break;
        // The modulo keeps the index within -19..19, since the raw value may be negative.
        case 1:
            (void)requests.setFanRPM(in.raw<std::int64_t>() % 20, in.raw<double>(), sender);
            break;
        case 2:
            (void)requests.setFanMode(in.raw<std::int64_t>(), in.raw<std::int64_t>(), sender);
            break;
        case 3:
            (void)requests.resetAllFansToAuto(sender);
            break;
        default:
            (void)requests.setLowPowerMode(in.boolean(), sender);
            break;
        }
        (void)custody.release(sender);
    }
    return 0;
}

/*
 * Drives the fan controller through a single `SmcTransport`, taking `lock_` around each exchange;
 * the `*Unlocked` helpers expect it already held and open the connection lazily. Fan writes go
 * through `OperatorKeyAccess` into the shared fan rules, whose calls re-enter the public,
 * self-locking reads and writes. `identities_`, guarded by its own `identitiesLock_`, records the
 * hardware identity of each fan written manual. Later hand-backs use it to follow a fan whose
 * index moved. `OperatorReadingTransport` lends the same connection to readers under `lock_`, and
 * `calibrateFan` is the one path that reaches the drivers without holding it.
 */
#include "helper/operator/DirectSMCOperator.h"

#include "core/smc/SMCError.h"
#include "core/smc/SMCFanControl.h"
#include "core/smc/SMCKeys.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ventoral {
namespace {

// The operator's plain reads and writes as the shared fan rules expect them.
class OperatorKeyAccess final : public SMCKeyAccess {
public:
    explicit OperatorKeyAccess(DirectSMCOperator& smc) : smc_(smc) {}

    // Any failure of `readKeyInfo` is reported as a missing key, including a closed connection or
    // a controller error. Only the data type is passed on.
    SMCKeyLookup lookUpKey(const std::string& key) override {
        if (auto info = smc_.readKeyInfo(key)) {
            return {info->dataType, std::nullopt};
        }
        return {std::nullopt, SMCError::keyNotFound(key)};
    }
    // Every failure, whether lookup, read or decode, arrives as an empty result.
    std::optional<double> readFiniteNumber(const std::string& key) override {
        return smc_.readNumber(key);
    }
    std::optional<SMCError> writeKey(const std::string& key, std::span<const std::uint8_t> bytes,
                                     const std::string& dataType) override {
        // The shared rules' `dataType` overrides the type the controller reported, through
        // `writeRaw`'s optional parameter.
        if (smc_.writeRaw(key, bytes, dataType)) {
            return std::nullopt;
        }
        return SMCError::writeFailed(key);
    }

private:
    DirectSMCOperator& smc_;
};

} // namespace

// Forwards to the operator's transport under its lock; a measurement is the operator's alone.
class OperatorReadingTransport final : public SmcTransport, private FanDriverControl {
public:
    explicit OperatorReadingTransport(DirectSMCOperator& smc) : smc_(smc) {}

    // Readers share the operator's connection, so opening here opens it for the operator too.
    bool open() override {
        std::lock_guard guard(smc_.lock_);
        return smc_.openUnlocked();
    }
    // A no-op, so a reader can never close the connection under the operator; the operator's
    // destructor closes it.
    void close() override {} // the operator's to close
    bool isOpen() const override {
        std::lock_guard guard(smc_.lock_);
        return smc_.transport_->isOpen();
    }
    // `lock_` is held for the whole exchange, so a reader's request and reply never interleave
    // with the operator's own.
    Reply call(const SMCRecordBytes& input) override {
        std::lock_guard guard(smc_.lock_);
        return smc_.transport_->call(input);
    }
    // Returning `this` routes every driver query below through `locked`, so it holds `lock_` as
    // well.
    FanDriverControl& drivers() override { return *this; }

private:
    // Runs `f` on the operator's driver control while holding `lock_`, and returns whatever `f`
    // returns.
    template <typename F> auto locked(F f) {
        std::lock_guard guard(smc_.lock_);
        return f(smc_.transport_->drivers());
    }
    std::optional<std::set<std::int64_t>> fansTakenOver() override {
        return locked([](FanDriverControl& d) { return d.fansTakenOver(); });
    }
    // The operator tells them.
    std::vector<std::string> takeNotices() override { return {}; }
    std::vector<std::string> unlistedFans() override {
        return locked([](FanDriverControl& d) { return d.unlistedFans(); });
    }
    std::vector<FanLimitsInfo> fanLimits() override {
        return locked([](FanDriverControl& d) { return d.fanLimits(); });
    }
    std::map<std::int64_t, double> assumedFanDuties() override {
        return locked([](FanDriverControl& d) { return d.assumedFanDuties(); });
    }
    bool fanLimitsChanged() override {
        return locked([](FanDriverControl& d) { return d.fanLimitsChanged(); });
    }
    // Readers can never start a measurement; only the operator's own `calibrateFan` does.
    FanCalibrationOutcome calibrateFan(std::int64_t, const FanCalibrationControl&) override {
        return {false, "Only the helper's own operator measures fans"};
    }
    std::optional<std::string> keySource(const std::string& key) override {
        return locked([&key](FanDriverControl& d) { return d.keySource(key); });
    }

    DirectSMCOperator& smc_;
};

std::unique_ptr<SmcTransport> DirectSMCOperator::readingTransport() {
    return std::make_unique<OperatorReadingTransport>(*this);
}

DirectSMCOperator::DirectSMCOperator(std::unique_ptr<SmcTransport> transport)
    : transport_(std::move(transport)) {
    // A failure to open is not fatal here, because every later exchange retries through
    // `openUnlocked`.
    openConnection();
}

DirectSMCOperator::~DirectSMCOperator() {
    std::lock_guard guard(lock_);
    if (transport_->isOpen()) {
        transport_->close();
    }
}

bool DirectSMCOperator::openUnlocked() {
    // The short-circuit calls `open` only when the connection is closed, so each call retries
    // after an earlier failure.
    return transport_->isOpen() || transport_->open();
}

bool DirectSMCOperator::openConnection() {
    std::lock_guard guard(lock_);
    return openUnlocked();
}

// The caller holds `lock_`. A transport failure and a controller-side refusal, such as an unknown
// key, both become an empty result.
std::optional<SMCKeyData_t> DirectSMCOperator::callUnlocked(const SMCKeyData_t& input) {
    if (!openUnlocked()) {
        return std::nullopt;
    }
    auto reply = transport_->call(toBytes(input));
    SMCKeyData_t output = fromBytes(reply.output);
    if (reply.kernelReturn != SMCReturn::success || output.result != 0) {
        return std::nullopt;
    }
    return output;
}

std::optional<SMCKeyInfoData> DirectSMCOperator::readKeyInfoUnlocked(const std::string& key) {
    if (auto output = callUnlocked(keyInfoRequest(key))) {
        return output->keyInfo;
    }
    return std::nullopt;
}

std::optional<OperatorKeyInfo> DirectSMCOperator::readKeyInfo(const std::string& key) {
    std::lock_guard guard(lock_);
    auto info = readKeyInfoUnlocked(key);
    if (!info) {
        return std::nullopt;
    }
    return OperatorKeyInfo{info->dataSize, stringFromFourCharCode(info->dataType),
                           info->dataAttributes};
}

// These are two separate locked exchanges. `readKeyInfo` takes `lock_` itself, and `std::mutex` is
// not recursive, so the lock must not be taken before calling it.
std::optional<double> DirectSMCOperator::readNumber(const std::string& key) {
    auto info = readKeyInfo(key);
    if (!info) {
        return std::nullopt;
    }
    std::lock_guard guard(lock_);
    auto output = callUnlocked(readBytesRequest(key, info->dataSize));
    if (!output) {
        return std::nullopt;
    }
    // A decoding error turns into an empty result, so callers see only one kind of failure.
    try {
        return decodeSMCNumber(replyBytes(*output, info->dataSize), info->dataType);
    } catch (const SMCError&) {
        return std::nullopt;
    }
}

bool DirectSMCOperator::writeRaw(const std::string& key, std::span<const std::uint8_t> bytes,
                                 std::optional<std::string> dataType) {
    std::lock_guard guard(lock_);
    auto info = readKeyInfoUnlocked(key); // opens the connection when needed
    if (!info) {
        return false;
    }
    // Sent back as the controller reported it, attributes included.
    if (dataType) {
        info->dataType = fourCharCode(*dataType);
    }
    // Success means the controller accepted the write; no read-back follows.
    return callUnlocked(writeBytesRequest(key, *info, bytes)).has_value();
}

int DirectSMCOperator::readFanCount() {
    return fanCountFrom(readNumber(SMCKey::fanCount));
}

// `taken` stays empty when the connection cannot be opened or the drivers keep no memory of
// takeovers.
bool DirectSMCOperator::neverTakenOver(std::int64_t index) {
    std::optional<std::set<std::int64_t>> taken;
    {
        std::lock_guard guard(lock_);
        if (openUnlocked()) {
            taken = transport_->drivers().fansTakenOver();
        }
    }
    return isLeftToItsUser(taken, index, readFanCount());
}

// Mode 1 is a takeover, and its identity is recorded before the write. Any other mode is a
// hand-back, which fails without writing when the fan is gone.
bool DirectSMCOperator::setFanMode(std::int64_t index, std::int64_t mode) {
    if (mode == 1) {
        noteIdentity(index);
        return writeMode(index, 1);
    }
    // A hand-back follows the fan the caller took, wherever it is now.
    const auto now = whereNow(index);
    return now && writeMode(*now, mode);
}

// For a fan never taken over, a hand-back counts as success without any write. Otherwise an empty
// result from `writeFanModeKeys` means success.
bool DirectSMCOperator::writeMode(std::int64_t index, std::int64_t mode) {
    // Automatic control is this program's to give back only for fans it took; any other is
    // left as its user has it.
    if (mode != 1 && neverTakenOver(index)) {
        return true;
    }
    OperatorKeyAccess access(*this);
    return !writeFanModeKeys(access, index, mode == 1);
}

// For example, fan "A" is written manual at index 0, and a rebind then puts "B" at 0 and "A" at 1.
// Writing index 0 again finds that the known "A" differs from "B", so `movedFrom` becomes 1. Index
// 0 now records "B", and index 1 is handed back if the controller says it was taken.
void DirectSMCOperator::noteIdentity(std::int64_t index) {
    std::string identity;
    std::optional<std::int64_t> movedFrom; // where the fan once written at `index` is now
    const auto fans = fanLimits();
    for (const FanLimitsInfo& fan : fans) {
        if (fan.index == index) {
            identity = fan.identity;
        }
    }
    // Without a driver-supplied identity nothing is recorded, and `whereNow` then answers with the
    // index itself.
    if (identity.empty()) {
        return;
    }
    {
        std::lock_guard guard(identitiesLock_);
        auto& known = identities_[index];
        if (!known.empty() && known != identity) {
            for (const FanLimitsInfo& fan : fans) {
                if (fan.identity == known) {
                    movedFrom = fan.index;
                }
            }
        }
        // Any other index recorded for the same identity is dropped, so `whereNow` finds at most
        // one entry per fan.
        std::erase_if(identities_, [&](const auto& entry) {
            return entry.first != index && entry.second == identity;
        });
        known = identity;
    }
    // Its caller can no longer name it by its index: it goes back rather than stay behind.
    if (movedFrom && isTakenOver(*movedFrom)) {
        writeMode(*movedFrom, 0);
    }
}

// A recorded identity is searched for in the current fan list. When `fanLimits` comes back empty,
// as it does when the connection will not open, every recorded fan counts as gone.
std::optional<std::int64_t> DirectSMCOperator::whereNow(std::int64_t index) {
    std::string identity;
    {
        std::lock_guard guard(identitiesLock_);
        if (auto it = identities_.find(index); it != identities_.end()) {
            identity = it->second;
        }
    }
    if (identity.empty()) {
        return index;
    }
    for (const FanLimitsInfo& fan : fanLimits()) {
        if (fan.identity == identity) {
            return fan.index;
        }
    }
    return std::nullopt; // gone
}

bool DirectSMCOperator::setFanRPM(std::int64_t index, float rpm) {
    {
        // A calibration stored by another helper process changes how speeds become duties.
        std::lock_guard guard(lock_);
        (void)transport_->drivers().fanLimitsChanged();
    }
    // The checks run after the refresh above, and before anything is written or recorded.
    if (!isFanIndex(index) || !std::isfinite(rpm)) {
        return false;
    }
    noteIdentity(index);
    OperatorKeyAccess access(*this);
    // The mode is written before the target. The short-circuit skips the target when the mode
    // write fails.
    return !writeFanModeKeys(access, index, true) && !writeFanTargetKey(access, index, rpm);
}

bool DirectSMCOperator::resetAllFansToAuto() {
    const int n = readFanCount();
    OperatorKeyAccess access(*this);
    // With no fan count, fan 0 is still tried: a controller may hide the count.
    const FanResetOutcome outcome = resetFanKeys(access, std::max(n, 1));
    const bool anySucceeded = outcome.anyFanReset || outcome.maskCleared;
    // With a fan count, or with any fan or mask reset, the answer is simply whether anything
    // succeeded.
    if (n != 0 || anySucceeded) {
        return anySucceeded;
    }
    // With no count and nothing reset, it succeeds only when fan 0 has no mode key and no mask
    // exists, that is, when nothing needed resetting.
    return !readKeyInfo(SMCKey::fan(0, SMCKey::FanField::mode)) && !outcome.hasMask;
}

std::vector<std::int64_t> DirectSMCOperator::handBackFans(const std::vector<std::int64_t>& fans,
                                                          bool everyRemembered) {
    std::optional<std::set<std::int64_t>> taken;
    {
        std::lock_guard guard(lock_);
        if (openUnlocked()) {
            taken = transport_->drivers().fansTakenOver(); // looks again if folders moved
        }
    }
    // A driver bound again may have moved the fans a client knew by index: each is followed to
    // where it is now, and answered by the index it was asked by.
    std::map<std::int64_t, std::int64_t> askedAs;
    // `askedAs` is keyed by the current index. When two asked indices now resolve to the same fan,
    // the later one is the one reported.
    for (std::int64_t fan : fans) {
        if (auto now = whereNow(fan)) {
            askedAs[*now] = fan;
        }
    }
    std::set<std::int64_t> wanted;
    for (const auto& [now, asked] : askedAs) {
        wanted.insert(now);
    }
    // With takeover memory, only remembered fans are handed back. With `everyRemembered` set, all
    // of them are, for example asked {0} with remembered {0, 2} hands back both. Fan 2 is reported
    // as 2 because no asked index maps to it.
    if (taken) {
        std::set<std::int64_t> remembered;
        for (std::int64_t fan : *taken) {
            if (everyRemembered || wanted.contains(fan)) {
                remembered.insert(fan);
            }
        }
        wanted = std::move(remembered);
    }
    std::vector<std::int64_t> handedBack;
    for (std::int64_t fan : wanted) {
        if (writeMode(fan, 0)) {
            const auto asked = askedAs.find(fan);
            handedBack.push_back(asked == askedAs.end() ? fan : asked->second);
        }
    }
    return handedBack;
}

bool DirectSMCOperator::isTakenOver(std::int64_t index) {
    std::lock_guard guard(lock_);
    if (!openUnlocked()) {
        return false;
    }
    const auto taken = transport_->drivers().fansTakenOver();
    return taken && taken->contains(index);
}

// Fans are matched against `handedBack` by their asked index, which is how `handBackFans` reports
// them. A fan still held is returned by its current index.
std::vector<std::int64_t>
DirectSMCOperator::stillTaken(const std::vector<std::int64_t>& tried,
                              const std::vector<std::int64_t>& handedBack) {
    std::vector<std::int64_t> taken;
    for (std::int64_t fan : tried) {
        if (std::find(handedBack.begin(), handedBack.end(), fan) != handedBack.end()) {
            continue;
        }
        // A fan that `whereNow` reports gone is skipped.
        if (auto now = whereNow(fan); now && isTakenOver(*now)) {
            taken.push_back(*now);
        }
    }
    return taken;
}

// Only the integer part counts, so any non-zero mode reads as manual, and an unreadable mode reads
// as not manual.
bool DirectSMCOperator::isFanManual(std::int64_t index) {
    auto mode = readNumber(SMCKey::fan(index, SMCKey::FanField::mode));
    return mode && std::trunc(*mode) != 0;
}

std::vector<std::string> DirectSMCOperator::takeNotices() {
    std::lock_guard guard(lock_);
    return transport_->drivers().takeNotices();
}

std::vector<FanLimitsInfo> DirectSMCOperator::fanLimits() {
    std::lock_guard guard(lock_);
    // When the connection cannot be opened, the list is empty, and `whereNow` and `noteIdentity`
    // then find no fans.
    return openUnlocked() ? transport_->drivers().fanLimits() : std::vector<FanLimitsInfo>{};
}

FanCalibrationOutcome DirectSMCOperator::calibrateFan(std::int64_t index,
                                                      const FanCalibrationControl& control) {
    {
        std::lock_guard guard(lock_);
        if (!openUnlocked()) {
            return {false, "The fan controller cannot be opened"};
        }
    }
    // Not under `lock`: the controller serialises its own exchanges, so the backstop's
    // readings and other fans' writes go on while this one is measured.
    return transport_->drivers().calibrateFan(index, control);
}

} // namespace ventoral

/*
 * Reads and writes the fans through the controller's keys: count, speeds, limits, modes and names.
 * Writes go through the shared fan rules by way of an adapter that turns the service's thrown
 * SMCError into returned values. Per-fan bounds and hardware names are read outside `lock`, then
 * cached under it. `forgetFanLimitsIfChanged` empties those caches and the key caches whenever the
 * drivers report new limits, so `readFans`, `fanLimits` and `assumedFanDuties` call it before
 * anything else. Driver queries hold `lock`; calibration does not.
 */
#include "core/smc/SMCFanControl.h"
#include "core/smc/SMCKeys.h"
#include "core/smc/SMCService.h"

#include <algorithm>
#include <cmath>

namespace ventoral {
namespace {

using SMCKey::FanField;

// The display name for a fan the hardware does not name: a lone fan is the main one, the first two
// are named by side, and the rest count from 1, so index 2 of 3 is "Fan 3".
std::string fanName(std::int64_t index, std::int64_t count) {
    if (count == 1) {
        return "Main Fan";
    }
    if (index == 0) {
        return "Left Fan (CPU)";
    }
    if (index == 1) {
        return "Right Fan (GPU)";
    }
    return "Fan " + std::to_string(index + 1);
}

// The service's cached, raising reads and writes as the shared fan rules expect them.
class ServiceKeyAccess final : public SMCKeyAccess {
public:
    explicit ServiceKeyAccess(SMCService& service) : service_(service) {}

    // A failed lookup comes back as the error rather than a throw, so the shared rules can tell an
    // unknown key from a known one.
    SMCKeyLookup lookUpKey(const std::string& key) override {
        try {
            return {service_.readKeyInfo(key).dataType, std::nullopt};
        } catch (const SMCError& error) {
            return {std::nullopt, error};
        }
    }
    std::optional<double> readFiniteNumber(const std::string& key) override {
        return service_.readNumberOrNothing(key);
    }
    // Success is no error; a thrown SMCError becomes the returned one.
    std::optional<SMCError> writeKey(const std::string& key, std::span<const std::uint8_t> bytes,
                                     const std::string& dataType) override {
        try {
            service_.writeKeyRaw(key, bytes, dataType);
            return std::nullopt;
        } catch (const SMCError& error) {
            return error;
        }
    }

private:
    SMCService& service_;
};

} // namespace

int SMCService::readFanCount() {
    return fanCountFrom(readNumberOrNothing(SMCKey::fanCount));
}

// Cached limits are returned at once; otherwise both keys are read with the lock released, and the
// result is stored under it.
SMCService::FanBounds SMCService::fanBounds(std::int64_t index) {
    {
        std::lock_guard guard(lock_);
        if (auto it = fanBoundsCache_.find(index); it != fanBoundsCache_.end()) {
            return it->second;
        }
    }
    // Missing keys fall back to 1200 and 6500 RPM. The minimum is kept non-negative and the
    // maximum at least 100 above it: a minimum of -50 and a maximum of 0 become 0 and 100.
    double min = readNumberOrNothing(SMCKey::fan(index, FanField::minimum)).value_or(1200);
    double max = readNumberOrNothing(SMCKey::fan(index, FanField::maximum)).value_or(6500);
    min = std::max(min, 0.0);
    max = std::max(max, min + 100);
    FanBounds bounds{static_cast<float>(min), static_cast<float>(max)};
    std::lock_guard guard(lock_);
    fanBoundsCache_[index] = bounds;
    return bounds;
}

// Only a text-typed identification key gives a name, cut at its first zero byte. A read error or
// another type caches the empty string, so the key is not asked again until the caches are
// cleared.
std::string SMCService::hardwareFanName(std::int64_t index) {
    {
        std::lock_guard guard(lock_);
        if (auto it = fanNameCache_.find(index); it != fanNameCache_.end()) {
            return it->second;
        }
    }
    std::string name;
    const std::string key = SMCKey::fan(index, FanField::identification);
    try {
        if (auto raw = readKeyRaw(key); raw.dataType == SMCType::text) {
            name.assign(raw.bytes.begin(), std::find(raw.bytes.begin(), raw.bytes.end(), 0));
        }
    } catch (const SMCError&) {
        // No name of its own: the usual one.
    }
    std::lock_guard guard(lock_);
    fanNameCache_[index] = name;
    return name;
}

// Clears bounds, names and both key caches, all under `lock`, so the next reads take the new
// limits rather than what was cached before.
void SMCService::forgetFanLimitsIfChanged() {
    std::lock_guard guard(lock_);
    if (transport_->drivers().fanLimitsChanged()) {
        fanBoundsCache_.clear();
        fanNameCache_.clear();
        missingKeys_.clear();
        cachedKeyInfo_.clear();
    }
}

std::vector<FanLimitsInfo> SMCService::fanLimits() {
    forgetFanLimitsIfChanged();
    std::lock_guard guard(lock_);
    return transport_->drivers().fanLimits();
}

std::map<std::int64_t, double> SMCService::assumedFanDuties() {
    forgetFanLimitsIfChanged();
    std::lock_guard guard(lock_);
    return transport_->drivers().assumedFanDuties();
}

FanCalibrationOutcome SMCService::calibrateFan(std::int64_t fanIndex,
                                               const FanCalibrationControl& control) {
    // Not under `lock`: the controller serialises its own exchanges, and readings go on.
    FanCalibrationOutcome outcome = transport_->drivers().calibrateFan(fanIndex, control);
    // The caches are checked only once calibration returns, so the limits it measured replace what
    // was cached.
    forgetFanLimitsIfChanged();
    return outcome;
}

std::vector<std::string> SMCService::unlistedFans() {
    std::lock_guard guard(lock_);
    return transport_->drivers().unlistedFans();
}

// -1 and 30000 give nothing; 0 and 25000 pass.
std::optional<double> plausibleFanSpeed(std::optional<double> rpm) {
    // No fan turns backwards or faster than this; such a reading is a glitch, and unreadable.
    constexpr double fastestPlausibleRPM = 25000;
    return rpm && *rpm >= 0 && *rpm <= fastestPlausibleRPM ? rpm : std::nullopt;
}

std::optional<double> SMCService::readFanSpeed(std::int64_t fanIndex) {
    return plausibleFanSpeed(readNumberOrNothing(SMCKey::fan(fanIndex, FanField::actual)));
}

// Each fan's actual speed reads 0 when implausible or unreadable, and its target reads as its
// cached minimum. Its mode comes from its own mode key, or from the force mask when that key gives
// nothing.
std::vector<FanInfo> SMCService::readFans() {
    forgetFanLimitsIfChanged();
    const std::int64_t n = readFanCount();
    if (n < 1) {
        return {};
    }
    // The mask is clamped into 16 bits and truncated; a missing mask forces no fan. A value of 3.0
    // gives 0b11, marking fans 0 and 1.
    auto mask = static_cast<std::uint32_t>(
        std::trunc(std::clamp(readNumberOrNothing(SMCKey::forceMask).value_or(0), 0.0, 65535.0)));

    std::vector<FanInfo> fans;
    for (std::int64_t i = 0; i < n; ++i) {
        double actual =
            plausibleFanSpeed(readNumberOrNothing(SMCKey::fan(i, FanField::actual))).value_or(0);
        FanBounds bounds = fanBounds(i);
        auto targetValue = plausibleFanSpeed(readNumberOrNothing(SMCKey::fan(i, FanField::target)));
        double target = targetValue ? std::max(*targetValue, 0.0) : bounds.minRPM;
        FanMode mode = FanMode::automatic;
        if (auto md = readNumberOrNothing(SMCKey::fan(i, FanField::mode))) {
            // Any nonzero value after truncation is manual: 0.7 truncates to 0 and stays
            // automatic.
            mode = std::trunc(*md) != 0 ? FanMode::manual : FanMode::automatic;
        } else if (i < 16 && (mask >> i) & 1u) {
            mode = FanMode::manual;
        }
        std::string name = hardwareFanName(i);
        fans.push_back({i, name.empty() ? fanName(i, n) : std::move(name),
                        static_cast<float>(actual), bounds.minRPM, bounds.maxRPM,
                        static_cast<float>(target), mode, mode == FanMode::manual});
    }
    return fans;
}

// A request for automatic mode is dropped for fans that `isLeftToItsUser` says this program did
// not take over; manual is always written. Errors from the key writes are rethrown.
void SMCService::writeFanMode(std::int64_t fanIndex, FanMode mode) {
    if (mode == FanMode::automatic) {
        std::optional<std::set<std::int64_t>> taken;
        {
            std::lock_guard guard(lock_);
            taken = transport_->drivers().fansTakenOver();
        }
        // Automatic control is this program's to give back only for fans it took.
        if (isLeftToItsUser(taken, fanIndex, readFanCount())) {
            return;
        }
    }
    ServiceKeyAccess access(*this);
    if (auto error = writeFanModeKeys(access, fanIndex, mode == FanMode::manual)) {
        throw *error;
    }
}

void SMCService::writeFanTargetRPM(std::int64_t fanIndex, float rpm) {
    ServiceKeyAccess access(*this);
    if (auto error = writeFanTargetKey(access, fanIndex, rpm)) {
        throw *error;
    }
}

std::optional<SMCError> SMCService::resetAllFansToAutomatic() {
    ServiceKeyAccess access(*this);
    // The mask is a courtesy; only the fans' own outcome counts.
    return resetFanKeys(access, readFanCount()).lastFanError;
}

} // namespace ventoral

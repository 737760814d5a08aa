/*
 * Answers SMC-style key records from a key table built by scanning hwmon, reading and writing
 * sysfs files instead of hardware registers. Every public method takes `mutex_`. The scan is
 * rebuilt lazily whenever `rescanNeeded_` is set: by a vanished source file, a changed calibration
 * stamp or a stored calibration. Fan writes go through the fan-state writer, which remembers which
 * fans this program has taken. calibrateFan copies what it needs under the lock and runs the long
 * measurement without it.
 */
#include "platform/hwmon/HwmonSmcTransport.h"

#include "core/smc/SMCKeys.h"
#include "platform/power/PowerSupplies.h"
#include "platform/sysfs/SysfsFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

namespace ventoral {

// An empty writer falls back to sysfs::writeWithin with the attribute write limit, and an empty
// sleeper falls back to a thread sleep.
HwmonSmcTransport::HwmonSmcTransport(std::string sysfsRoot, std::string stateFolder,
                                     RaplMeter::MonotonicClock clock, AttributeWriter writer,
                                     Sleeper sleep)
    : root_(std::move(sysfsRoot)),
      fanState_(std::move(stateFolder),
                writer ? std::move(writer)
                       : AttributeWriter([](const std::string& path, const std::string& text) {
                             return sysfs::writeWithin(path, text, attributeWriteLimit);
                         })),
      clock_(std::move(clock)), sleep_(sleep ? std::move(sleep) : Sleeper([](double seconds) {
          std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      })),
      calibrations_(FanCalibrationStore::pathFor(root_)),
      temperatures_(std::make_shared<HwmonReadingMemo>()) {}

// Rebuilds first if a rescan is pending. It never fails.
bool HwmonSmcTransport::open() {
    std::lock_guard guard(mutex_);
    if (rescanNeeded_) {
        buildUnlocked();
    }
    open_ = true;
    return true;
}

void HwmonSmcTransport::close() {
    std::lock_guard guard(mutex_);
    open_ = false;
}

bool HwmonSmcTransport::isOpen() const {
    return open_.load(std::memory_order_acquire); // asked before every call
}

std::vector<std::string> HwmonSmcTransport::unlistedFans() {
    std::lock_guard guard(mutex_);
    if (rescanNeeded_) {
        buildUnlocked();
    }
    return unlisted_;
}

std::vector<HwmonFanChannel> HwmonSmcTransport::fanChannels() const {
    std::lock_guard guard(mutex_);
    return fans_;
}

// The caller must hold `mutex_`. Fans past maxFans are reported in `unlisted_` and dropped, so key
// indices are positions in the trimmed list. The per-chip count still counts every scanned fan.
void HwmonSmcTransport::buildUnlocked() {
    keys_.clear();
    HwmonInventory inventory = scanHwmon(root_);
    fans_ = inventory.fans;
    unlisted_.clear();
    for (std::size_t i = maxFans; i < fans_.size(); ++i) {
        unlisted_.push_back(fans_[i].chip + " fan " + std::to_string(fans_[i].number) + " (" +
                            fans_[i].id + "): only the first " + std::to_string(maxFans) +
                            " fans can be addressed");
    }
    if (fans_.size() > maxFans) {
        fans_.resize(maxFans);
    }
    const auto count = static_cast<std::uint8_t>(fans_.size());
    keys_.addFanCount(count);
    // The stamp is taken before loading, so a change made while loading differs from it on the
    // next fanLimitsChanged.
    calibrationStamp_ = calibrations_.stamp();
    const auto calibrations = calibrations_.load();
    steering_.clear();
    fanFolders_.clear();
    for (std::size_t i = 0; i < fans_.size(); ++i) {
        // The resolved input path is kept so fansTakenOver can tell when the folder now leads
        // elsewhere. It is "" when the path cannot be resolved.
        fanFolders_.push_back(sysfs::resolve(fans_[i].input).value_or(""));
        const auto onChip = std::count_if(
            inventory.fans.begin(), inventory.fans.end(), [&](const HwmonFanChannel& other) {
                return other.devicePath == fans_[i].devicePath && other.chip == fans_[i].chip;
            });
        HwmonFanSteering steering = hwmonFanSteering(fans_[i], calibrations);
        steering.info.index = static_cast<std::int64_t>(i);
        steering.info.identity = fans_[i].id;
        steering.info.name = hwmonFanName(fans_[i], static_cast<int>(onChip)).value_or("");
        keys_.addFanKeys(i, fans_[i], steering);
        steering_.push_back(std::move(steering));
    }
    // This is empty when no CPU temperature was found, and calibrateFan then refuses to run.
    cpuPackageInput_ = keys_.addTemperatureKeys(inventory);
    keys_.addPowerKeys(root_, clock_);
    rescanNeeded_ = false;
}

// Decodes the record and answers it. The output keeps the input's key, and a closed transport
// answers notOpen.
SmcTransport::Reply HwmonSmcTransport::call(const SMCRecordBytes& inputBytes) {
    std::lock_guard guard(mutex_);
    SMCKeyData_t input = fromBytes(inputBytes);
    SMCKeyData_t output = zeroRecord();
    output.key = input.key;
    if (!open_) {
        return {SMCReturn::notOpen, toBytes(output)};
    }
    if (rescanNeeded_) {
        buildUnlocked();
    }
    const HwmonKeyTable::VirtualKey* found = keys_.find(input.key);
    // Only writes to keys with an owner (target and mode) are checked. After the rebuild, a key
    // now owned by another fan counts as not found.
    if (found && input.data8 == SMCCommand::writeBytes && !found->owner.empty() &&
        sysfs::resolve(found->source).value_or("") != found->resolvedSource) {
        // Its folder was renumbered (a driver bound again), and its number may now be another
        // device's: the fan is found again by its identity, and a write never goes to another
        // fan that took its place.
        const std::string owner = found->owner;
        buildUnlocked();
        found = keys_.find(input.key);
        if (found && found->owner != owner) {
            found = nullptr;
        }
    }
    if (!found) {
        // An unknown key still gives kernel success, and the failure travels in the record's
        // result.
        output.result = keyNotFoundResult;
        return {SMCReturn::success, toBytes(output)};
    }
    const HwmonKeyTable::VirtualKey& key = *found;
    switch (input.data8) {
    case SMCCommand::readKeyInfo:
        output.keyInfo.dataSize = key.size;
        output.keyInfo.dataType = fourCharCode(key.type);
        break;
    case SMCCommand::readBytes: {
        output.keyInfo = input.keyInfo;
        auto bytes = key.read();
        if (!bytes) {
            // A vanished file means the hardware changed: look again before the next call.
            if (!key.source.empty() && !sysfs::exists(key.source)) {
                // A failed read sets the rescan flag only when the source is set and gone. A
                // missing value with its file present just fails this read.
                rescanNeeded_ = true;
            }
            output.result = readFailedResult;
            break;
        }
        // The copy is bounded by both the value's size and the record's byte array.
        std::copy_n(bytes->data.begin(), std::min(bytes->size, sizeof output.bytes), output.bytes);
        break;
    }
    case SMCCommand::writeBytes: {
        // The size must match exactly, for example 4 bytes for a float target and 1 byte for mode.
        if (!key.write || input.keyInfo.dataSize != key.size) {
            output.result = badArgumentResult;
            break;
        }
        auto outcome = key.write(std::span<const std::uint8_t>(input.bytes, key.size));
        output.result = outcome.result;
        // The writer's outcome decides both the kernel return and the record result.
        return {outcome.kernelReturn, toBytes(output)};
    }
    default:
        output.result = badArgumentResult;
        break;
    }
    return {SMCReturn::success, toBytes(output)};
}

// Rebuilds when a pending rescan, a remembered fan missing from the list, or a moved folder calls
// for it. It then returns the indices of the fans the writer remembers. It always returns a set.
std::optional<std::set<std::int64_t>> HwmonSmcTransport::fansTakenOver() {
    std::lock_guard guard(mutex_);
    // A fan taken before its folder was renumbered is found again by its identity.
    const auto remembered = fanState_.rememberedChannels();
    const bool unlisted =
        std::any_of(remembered.begin(), remembered.end(), [this](const std::string& id) {
            return std::none_of(fans_.begin(), fans_.end(),
                                [&id](const HwmonFanChannel& fan) { return fan.id == id; });
        });
    // A folder whose number went to another device leads elsewhere now.
    bool moved = false;
    // The loop stops at the first moved folder.
    for (std::size_t i = 0; i < fans_.size() && i < fanFolders_.size() && !moved; ++i) {
        moved = sysfs::resolve(fans_[i].input).value_or("") != fanFolders_[i];
    }
    if (rescanNeeded_ || unlisted || moved) {
        buildUnlocked();
    }
    std::set<std::int64_t> taken;
    for (std::size_t i = 0; i < fans_.size(); ++i) {
        if (fanState_.remembered(fans_[i])) {
            taken.insert(static_cast<std::int64_t>(i));
        }
    }
    return taken;
}

std::vector<std::string> HwmonSmcTransport::takeNotices() {
    std::lock_guard guard(mutex_);
    return fanState_.takeNotices();
}

std::vector<FanLimitsInfo> HwmonSmcTransport::fanLimits() {
    std::lock_guard guard(mutex_);
    if (rescanNeeded_) {
        buildUnlocked();
    }
    std::vector<FanLimitsInfo> limits;
    for (const auto& steering : steering_) {
        limits.push_back(steering.info);
    }
    return limits;
}

std::map<std::int64_t, double> HwmonSmcTransport::assumedFanDuties() {
    std::lock_guard guard(mutex_);
    if (rescanNeeded_) {
        buildUnlocked();
    }
    std::map<std::int64_t, double> duties;
    for (std::size_t i = 0; i < steering_.size() && i < fans_.size(); ++i) {
        // Only fans with assumed limits and a pwm file are reported, as a fraction duty / fullDuty
        // of full speed.
        if (steering_[i].info.source != FanLimitsSource::assumed || !fans_[i].pwm) {
            continue;
        }
        // The duty the fan's target key read in this pass, else its file.
        std::optional<std::int64_t> pwm = keys_.lastDuty(i);
        if (!pwm) {
            pwm = sysfs::readInteger(*fans_[i].pwm);
        }
        // Values outside 0…fullDuty, for example the -1 a failed read would give, are left out.
        if (pwm && *pwm >= 0 && *pwm <= FanDutyMap::fullDuty) {
            duties[steering_[i].info.index] =
                static_cast<double>(*pwm) / static_cast<double>(FanDutyMap::fullDuty);
        }
    }
    return duties;
}

bool HwmonSmcTransport::fanLimitsChanged() {
    std::lock_guard guard(mutex_);
    const double now = clock_();
    // The stamp is checked at most once per interval. A clock that went backwards passes the
    // check, and the -infinity set after a stored calibration forces one.
    if (now >= lastStampCheck_ && now - lastStampCheck_ < stampCheckInterval) {
        return false;
    }
    lastStampCheck_ = now;
    auto stamp = calibrations_.stamp();
    if (stamp == calibrationStamp_) {
        return false;
    }
    // The stored stamp is updated here, so each change returns true once.
    calibrationStamp_ = stamp; // told once
    rescanNeeded_ = true;
    return true;
}

void HwmonSmcTransport::setCalibrationTiming(const FanCalibrationTiming& timing) {
    std::lock_guard guard(mutex_);
    calibrationTiming_ = timing;
}

FanCalibrationOutcome HwmonSmcTransport::calibrateFan(std::int64_t index,
                                                      const FanCalibrationControl& control) {
    HwmonFanChannel fan;
    HwmonFanSteering steering;
    std::string cpuInput;
    {
        std::lock_guard guard(mutex_);
        if (rescanNeeded_) {
            buildUnlocked();
        }
        // Index checks happen after any rebuild, so they apply to the current list.
        if (index < 0 || static_cast<std::size_t>(index) >= fans_.size()) {
            return {false, noSuchFan(index)};
        }
        fan = fans_[static_cast<std::size_t>(index)];
        steering = steering_[static_cast<std::size_t>(index)];
        cpuInput = cpuPackageInput_;
    }
    const std::string name =
        steering.info.name.empty() ? "Fan " + std::to_string(index) : steering.info.name;
    if (!steering.info.calibratable) {
        return {false, noCalibrationNeeded(steering.info)};
    }
    if (cpuInput.empty()) {
        // Minutes at low duties need a CPU temperature to stop on.
        return {false, name + ": not calibrated: no CPU temperature can be watched meanwhile"};
    }
    FanCalibrationTiming timing;
    {
        std::lock_guard guard(mutex_);
        timing = calibrationTiming_;
    }
    HwmonFanCalibration::Result result =
        calibration_.measureAndStore(fan, name, cpuInput, timing, control);
    // A stored result schedules a rebuild and makes the next fanLimitsChanged look at the stamp
    // right away.
    if (result.stored) {
        std::lock_guard guard(mutex_);
        rescanNeeded_ = true;
        lastStampCheck_ = -std::numeric_limits<double>::infinity(); // looked at next time
    }
    return result.outcome;
}

std::optional<std::string> HwmonSmcTransport::keySource(const std::string& key) {
    std::lock_guard guard(mutex_);
    if (rescanNeeded_) {
        buildUnlocked();
    }
    const HwmonKeyTable::VirtualKey* found = keys_.find(fourCharCode(key));
    // Keys without a source file, such as the fan count or RAPL power, give none.
    if (!found || found->source.empty()) {
        return std::nullopt;
    }
    return found->source;
}

} // namespace ventoral

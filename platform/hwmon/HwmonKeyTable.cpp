// The controller's keys over the machine's hwmon files: what each reads from and writes to.
#include "platform/hwmon/HwmonKeyTable.h"

#include "core/smc/SMCKeys.h"
#include "platform/power/PowerSupplies.h"
#include "platform/sysfs/SysfsFiles.h"

#include <algorithm>
#include <cmath>

namespace ventoral {
namespace {

using SMCKey::FanField;

// Returns none when the integer cannot be read; otherwise the raw value over `divisor`. For
// example, 12000000 with 1e6 gives 12.0.
std::optional<double> scaled(const sysfs::Attribute& file, double divisor) {
    auto value = file.readInteger();
    if (!value) {
        return std::nullopt;
    }
    return static_cast<double>(*value) / divisor;
}

// Labels are the outer loop, so label priority beats inventory order. An empty label matches any
// channel of a listed chip, even one without a label. For the CPU, a "Package id 0" channel is
// preferred over "Tdie", then "Tctl", and only then over any channel of those chips.
const HwmonTemperatureChannel* findTemperature(const HwmonInventory& inventory,
                                               std::initializer_list<const char*> chips,
                                               std::initializer_list<const char*> labels) {
    for (const char* label : labels) {
        for (const auto& t : inventory.temperatures) {
            bool chipMatches =
                std::any_of(chips.begin(), chips.end(), [&](const char* c) { return t.chip == c; });
            bool labelMatches = *label == '\0' ? true : t.label && *t.label == label;
            if (chipMatches && labelMatches) {
                return &t;
            }
        }
    }
    return nullptr;
}

} // namespace

// Input longer than the record's byte array is cut to the array's size, and `size` reports the
// copied length.
HwmonKeyTable::KeyBytes HwmonKeyTable::KeyBytes::of(std::span<const std::uint8_t> bytes) {
    KeyBytes key;
    key.size = std::min(bytes.size(), key.data.size());
    std::copy_n(bytes.begin(), key.size, key.data.begin());
    return key;
}

HwmonKeyTable::HwmonKeyTable(HwmonFanStateWriter& fanState,
                             std::shared_ptr<HwmonReadingMemo> temperatures)
    : fanState_(fanState), temperatures_(std::move(temperatures)) {}

// Clears the keys, the remembered duties and the kept RAPL meters together, so no stale meter
// outlives its key.
void HwmonKeyTable::clear() {
    keys_.clear();
    lastDuties_.clear();
    meters_.clear();
}

// This key is read-only and has no source file, so reading it never triggers a rescan.
void HwmonKeyTable::addFanCount(std::uint8_t count) {
    keys_[fourCharCode(SMCKey::fanCount)] = {
        SMCType::ui8, 1, [count] { return KeyBytes::of(std::array{count}); }, {}, {}};
}

// A missing entry and the -1 sentinel both give none. Only duty-steered fans have an entry.
std::optional<int> HwmonKeyTable::lastDuty(std::size_t index) const {
    const auto it = lastDuties_.find(index);
    const int duty = it == lastDuties_.end() ? -1 : it->second->load();
    return duty < 0 ? std::nullopt : std::optional(duty);
}

const HwmonKeyTable::VirtualKey* HwmonKeyTable::find(std::uint32_t code) const {
    auto it = keys_.find(code);
    return it == keys_.end() ? nullptr : &it->second;
}

// The keys made here have no write function, so a write to them is refused.
void HwmonKeyTable::addFloatKey(const std::string& name, std::string source,
                                std::function<std::optional<double>()> value) {
    keys_[fourCharCode(name)] = {
        SMCType::flt,
        4,
        [value = std::move(value), source]() -> std::optional<KeyBytes> {
            auto v = value();
            // Reading fails outright only when the value is missing and its source file is gone,
            // which signals a hardware change. With an empty source, a missing value always reads
            // as NaN.
            if (!v && !source.empty() && !sysfs::exists(source)) {
                return std::nullopt;
            }
            return KeyBytes::of(littleEndianBytes(static_cast<float>(v.value_or(std::nan("")))));
        },
        {},
        source};
}

void HwmonKeyTable::addFanKeys(std::size_t index, const HwmonFanChannel& fan,
                               const HwmonFanSteering& steering) {
    const auto key = [index](FanField field) {
        return SMCKey::fan(static_cast<std::int64_t>(index), field);
    };
    // This is the raw input value unscaled. Its source is the input file, so a vanished fan is
    // noticed on read.
    addFloatKey(key(FanField::actual), fan.input,
                [input = sysfs::Attribute(fan.input)] { return scaled(input, 1); });
    // Limits nobody knows are absent, so readers fall back to the usual ones.
    if (auto minimum = steering.info.minimum) {
        // The limit values are fixed at scan time and copied into the lambdas.
        addFloatKey(key(FanField::minimum), fan.input, [minimum] { return *minimum; });
    }
    if (auto maximum = steering.info.maximum) {
        addFloatKey(key(FanField::maximum), fan.input, [maximum] { return *maximum; });
    }
    if (!steering.info.name.empty()) {
        // The fan name is cut to the key's byte capacity, and the key's size is the cut length.
        const auto name =
            KeyBytes::of(std::span(reinterpret_cast<const std::uint8_t*>(steering.info.name.data()),
                                   steering.info.name.size()));
        keys_[fourCharCode(key(FanField::identification))] = {
            SMCType::text,
            static_cast<std::uint32_t>(name.size),
            [name] { return std::optional(name); },
            {},
            fan.input};
    }

    // A fan switched through pwmN_enable is steered by its duty; a target file is then the
    // automatic controller's business (amdgpu refuses it), so speeds go to and come from pwm.
    const auto targetFile = hwmonTargetFile(fan);
    // A target key exists when there is either a target file or a pwm file. With a target file,
    // reads and writes use target speeds; otherwise the pwm duty is read and turned into a speed
    // through the steering's duty map.
    if (targetFile || fan.pwm) {
        // The counter is shared between the reader lambda and `lastDuties_`. It is registered only
        // for duty-steered fans, so lastDuty() stays empty for the others.
        auto lastDuty = std::make_shared<std::atomic<int>>(-1);
        if (!targetFile) {
            lastDuties_[index] = lastDuty;
        }
        addFloatKey(
            key(FanField::target), targetFile.value_or(fan.pwm.value_or("")),
            [file = sysfs::Attribute(targetFile.value_or(fan.pwm.value_or(""))),
             byDuty = !targetFile, map = steering.duty, lastDuty]() -> std::optional<double> {
                if (!byDuty) {
                    return scaled(file, 1);
                }
                // The duty read is clamped to 0…fullDuty before being stored, and a failed read
                // stores -1. This happens even when no duty map exists.
                auto duty = file.readInteger();
                lastDuty->store(duty ? static_cast<int>(
                                           std::clamp<std::int64_t>(*duty, 0, FanDutyMap::fullDuty))
                                     : -1);
                // Without a duty map the speed is unknown. The key then reads as NaN while the pwm
                // file exists.
                if (!duty || !map) {
                    return std::nullopt;
                }
                return map->speedFor(
                    static_cast<int>(std::clamp<std::int64_t>(*duty, 0, FanDutyMap::fullDuty)));
            });
        // Set after addFloatKey because that function leaves `write` empty. The write decodes the
        // bytes as a little-endian float speed and hands it to the fan-state writer.
        keys_[fourCharCode(key(FanField::target))].write =
            [this, fan, steering](std::span<const std::uint8_t> bytes) {
                return fanState_.writeTarget(fan, steering, littleEndianFloat(bytes));
            };
    }

    const auto modeFile = hwmonModeFile(fan);
    auto writeMode = [this, fan](std::span<const std::uint8_t> bytes) {
        // Any nonzero first byte asks for manual mode. HwmonSmcTransport::call only calls a write
        // when the data size equals the key's size of 1, so byte 0 exists.
        return fanState_.writeMode(fan, bytes[0] != 0);
    };
    if (modeFile) {
        keys_[fourCharCode(key(FanField::mode))] = {
            SMCType::ui8, 1,
            [file = sysfs::Attribute(*modeFile)]() -> std::optional<KeyBytes> {
                auto value = file.readInteger();
                if (!value) {
                    return std::nullopt;
                }
                // Mode reads 1 only for an enable value of 1. Any other value, such as 2, reads 0.
                return KeyBytes::of(std::array{static_cast<std::uint8_t>(*value == 1 ? 1 : 0)});
            },
            writeMode, *modeFile};
    } else if (targetFile || fan.pwm) {
        // Steered by its target or duty alone: manual while this program holds it.
        keys_[fourCharCode(key(FanField::mode))] = {
            SMCType::ui8, 1,
            [this, fan]() -> std::optional<KeyBytes> {
                // Without an enable file, the mode shows whether the fan-state writer remembers
                // the fan as taken.
                return KeyBytes::of(
                    std::array{static_cast<std::uint8_t>(fanState_.remembered(fan) ? 1 : 0)});
            },
            writeMode, fan.input};
    }
    // Only target and mode keys get an owner. Their resolved source is recorded so
    // HwmonSmcTransport::call can tell when the folder now leads elsewhere, with "" when it cannot
    // be resolved.
    for (FanField field : {FanField::target, FanField::mode}) {
        if (auto it = keys_.find(fourCharCode(key(field))); it != keys_.end()) {
            it->second.owner = fan.id;
            it->second.resolvedSource = sysfs::resolve(it->second.source).value_or("");
        }
    }
}

// The readers share memo entries keyed by input path, so within a pass these keys and other
// readers of the same file read it once. Values are millidegrees divided by 1000; for example,
// 45000 gives 45.0.
std::string HwmonKeyTable::addTemperatureKeys(const HwmonInventory& inventory) {
    auto addCelsius = [this](const char* key, const HwmonTemperatureChannel* channel) {
        if (channel) {
            addFloatKey(key, channel->input,
                        [input = temperatures_->entry(channel->input),
                         readings = temperatures_]() -> std::optional<double> {
                            auto value = readings->readInteger(*input);
                            if (!value) {
                                return std::nullopt;
                            }
                            return static_cast<double>(*value) / 1000;
                        });
        }
    };
    const auto* cpu = findTemperature(inventory, {"coretemp", "k10temp", "zenpower", "cpu_thermal"},
                                      {"Package id 0", "Tdie", "Tctl", ""});
    addCelsius(SMCKey::cpuPackage, cpu);
    addCelsius(SMCKey::gpu,
               findTemperature(inventory, {"amdgpu", "radeon", "nouveau"}, {"edge", ""}));
    // The empty label takes the first channel of either chip, whatever its label.
    addCelsius(SMCKey::memory, findTemperature(inventory, {"jc42", "spd5118"}, {""}));
    return cpu ? cpu->input : std::string();
}

void HwmonKeyTable::addPowerKeys(const std::string& root, const RaplMeter::MonotonicClock& clock) {
    // The RAPL domains are chosen by name prefix under `root`. Meters are kept in `meters_` so
    // they live with the table and its keys.
    auto package = std::make_shared<RaplMeter>(raplDomains(root, "package-"), clock);
    auto psys = std::make_shared<RaplMeter>(raplDomains(root, "psys"), clock);
    auto supplies = listPowerSupplies(root);
    auto battery = systemBattery(supplies);

    if (package->isReadable()) {
        package->watts(); // the baseline, so the first real read has something to compare to
        addFloatKey(SMCKey::cpuPackagePower, {}, [package] { return package->watts(); });
        meters_.push_back(package);
    }
    if (psys->isReadable()) {
        // psys also needs a baseline read, for the same reason as the package meter.
        psys->watts();
        addFloatKey(SMCKey::systemPower, {}, [psys] { return psys->watts(); });
        meters_.push_back(psys);
    } else if (battery) {
        addFloatKey(SMCKey::systemPower, battery->dir,
                    [b = *battery] { return batteryDischargeWatts(b); });
    }
    if (battery) {
        addFloatKey(SMCKey::batteryVoltage, battery->dir,
                    [b = *battery] { return batteryVolts(b); });
        addFloatKey(SMCKey::batteryCurrent, battery->dir,
                    [b = *battery] { return batteryAmps(b); });
        // The temperature key is added only if the battery reported a temperature at scan time.
        if (battery->integer("temp")) {
            addFloatKey(SMCKey::batteryTemperature, battery->dir,
                        [b = *battery] { return batteryTemperature(b); });
        }
    }
    auto sources = usbCSources(supplies);
    // At most four sources are used, numbered as ports 1 to 4 in list order.
    for (std::size_t p = 0; p < sources.size() && p < 4; ++p) {
        const int port = static_cast<int>(p + 1);
        const auto& source = sources[p];
        addFloatKey(SMCKey::portVoltage(port), source.dir,
                    [source, volts = sysfs::Attribute(source.dir +
                                                      "/voltage_now")]() -> std::optional<double> {
                        // An offline port reads none, which becomes NaN because its folder still
                        // exists.
                        if (!source.isOnline()) {
                            return std::nullopt;
                        }
                        return scaled(volts, 1e6);
                    });
        addFloatKey(SMCKey::portCurrent(port), source.dir,
                    [source, current = sysfs::Attribute(
                                 source.dir + "/current_now")]() -> std::optional<double> {
                        if (!source.isOnline()) {
                            return std::nullopt;
                        }
                        auto amps = scaled(current, 1e6);
                        // The value is converted from µA to A and its sign is dropped, so current
                        // in either direction reads positive.
                        return amps ? std::optional<double>(std::fabs(*amps)) : std::nullopt;
                    });
    }
}

} // namespace ventoral

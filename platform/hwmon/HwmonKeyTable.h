#pragma once

#include "core/smc/SMCProtocol.h"
#include "platform/hwmon/HwmonFanLimits.h"
#include "platform/hwmon/HwmonFanStateWriter.h"
#include "platform/hwmon/HwmonInventory.h"
#include "platform/hwmon/HwmonReadingMemo.h"
#include "platform/power/RaplMeter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ventoral {

// The controller's keys over one scan of the machine: each key's type and size, where its value
// is read, where a write to it goes (through the fan-state writer), and the file whose
// disappearance means the hardware changed. Its owner serializes calls.
class HwmonKeyTable {
public:
    using WriteOutcome = HwmonFanStateWriter::Outcome;
    // A key's value as a record carries it, without a trip to the heap on every read.
    struct KeyBytes {
        std::array<std::uint8_t, sizeof(SMCKeyData_t{}.bytes)> data{};
        std::size_t size = 0;
        static KeyBytes of(std::span<const std::uint8_t> bytes);
    };
    struct VirtualKey {
        std::string type;
        std::uint32_t size = 0;
        std::function<std::optional<KeyBytes>()> read;
        std::function<WriteOutcome(std::span<const std::uint8_t>)> write; // empty: read-only
        std::string source;     // the file whose disappearance means the hardware changed
        std::string owner = {}; // the identity of the fan a write goes to
        // Where `source` led when the machine was scanned: a hwmon number given to another
        // device leads elsewhere.
        std::string resolvedSource = {};
    };

    HwmonKeyTable(HwmonFanStateWriter& fanState, std::shared_ptr<HwmonReadingMemo> temperatures);

    void clear();
    void addFanCount(std::uint8_t count);
    // "F<index>…": speed, limits, name, target and mode.
    void addFanKeys(std::size_t index, const HwmonFanChannel& fan,
                    const HwmonFanSteering& steering);
    // The CPU package, GPU and memory temperatures; returns the CPU package's input file ("" when
    // there is none).
    std::string addTemperatureKeys(const HwmonInventory& inventory);
    // RAPL, the battery's rail and the USB-C sources under `root`.
    void addPowerKeys(const std::string& root, const RaplMeter::MonotonicClock& clock);
    // By four-character code, as calls name them; null when there is no such key.
    const VirtualKey* find(std::uint32_t code) const;
    // The duty (0...255) a fan's target key last read, for a fan steered by its duty; none
    // before the first read or for a fan steered otherwise.
    std::optional<int> lastDuty(std::size_t index) const;

private:
    // A value that cannot be had right now reads as NaN, which callers treat as absent.
    void addFloatKey(const std::string& name, std::string source,
                     std::function<std::optional<double>()> value);

    HwmonFanStateWriter& fanState_;
    std::shared_ptr<HwmonReadingMemo> temperatures_;
    std::map<std::uint32_t, VirtualKey> keys_;
    std::map<std::size_t, std::shared_ptr<std::atomic<int>>> lastDuties_; // -1: none yet
    std::vector<std::shared_ptr<RaplMeter>> meters_;
};

} // namespace ventoral

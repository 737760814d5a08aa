#pragma once

#include "platform/hwmon/FanControlMemory.h"
#include "platform/hwmon/HwmonFanLimits.h"
#include "platform/hwmon/HwmonInventory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ventoral {

// Takes fans over and hands them back exactly as they were, and writes their speeds. Before it
// first takes a fan it remembers the fan's mode, duty and target where every later process finds
// them, and a fan whose state cannot be remembered is not taken; a hand-back writes duty first
// and mode second, as drivers read them, and forgets it. A fan it never took is left as its user
// has it, manual or not. Its owner serializes calls.
class HwmonFanStateWriter {
public:
    // Writes an attribute; returns 0 or the errno. Tests put a refusing writer in its place.
    using AttributeWriter = std::function<int(const std::string& path, const std::string& text)>;

    // What a write did, as the controller's call would report it.
    struct Outcome {
        std::int32_t kernelReturn = 0;
        std::uint8_t result = 0;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    static constexpr std::uint8_t badArgumentResult = 0x89;
    static constexpr std::int32_t writeErrorReturn = static_cast<std::int32_t>(0xE00002BCu);
    static constexpr std::int64_t fullDuty = 255;
    static constexpr std::int64_t manualEnable = 1;

    HwmonFanStateWriter(std::string stateFolder, AttributeWriter write);

    // Remembers what the fan is set to, unless it is remembered already. False, with a notice,
    // when it cannot be read or kept: such a fan must not be taken.
    bool takeOver(const HwmonFanChannel& fan);
    // Manual control (remembering first), or back to what was remembered; a fan remembered by
    // nobody is left exactly as it is.
    Outcome writeMode(const HwmonFanChannel& fan, bool manual);
    // Puts back `was`: the target, then the duty, then the mode. Every step is tried even when
    // one before it failed, so that the mode goes back, and the mode's outcome is the outcome;
    // each failed write leaves a notice.
    Outcome restore(const HwmonFanChannel& fan, const FanControlMemory::Original& was);
    // A speed, as a target where the fan takes one, else as the duty its map gives.
    Outcome writeTarget(const HwmonFanChannel& fan, const HwmonFanSteering& steering, float rpm);
    // The fan's mode and duty now; none when either cannot be read.
    std::optional<FanControlMemory::Original> currentState(const HwmonFanChannel& fan) const;
    int writeAttribute(const std::string& path, const std::string& text) {
        return write_(path, text);
    }

    std::optional<FanControlMemory::Original> remembered(const HwmonFanChannel& fan) const {
        return memory_.recall(fan.id);
    }
    void forget(const HwmonFanChannel& fan) { memory_.forget(fan.id); }
    std::vector<std::string> rememberedChannels() const { return memory_.rememberedChannels(); }
    // What is worth telling the user (a fan left at full speed, a failed hand-back write, a fan
    // that could not be taken), each told once.
    std::vector<std::string> takeNotices();

private:
    // The controller's return for an errno.
    static std::int32_t returnFor(int error);
    // `wanted` as the fan's automatic mode, read back; full duty where the driver refuses it.
    Outcome enableAutomatic(const HwmonFanChannel& fan, std::int64_t wanted);
    void tell(std::string notice);
    // Writes and, when the write fails, leaves a notice naming the fan and the file.
    int writeTelling(const HwmonFanChannel& fan, const std::string& path, const std::string& text);

    FanControlMemory memory_;
    AttributeWriter write_;
    std::vector<std::string> notices_;
};

// The file a fan's target speed goes to; none where it is steered by its pwm duty.
std::optional<std::string> hwmonTargetFile(const HwmonFanChannel& fan);
// The file that switches a fan between manual and automatic control, if it has one.
std::optional<std::string> hwmonModeFile(const HwmonFanChannel& fan);

} // namespace ventoral

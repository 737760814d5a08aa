#include "platform/hwmon/HwmonFanStateWriter.h"

#include "core/smc/SMCProtocol.h"
#include "platform/sysfs/SysfsFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace ventoral {
namespace {

std::string describe(const HwmonFanChannel& fan) {
    return fan.chip + " fan " + std::to_string(fan.number);
}

std::string fileName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

HwmonFanStateWriter::HwmonFanStateWriter(std::string stateFolder, AttributeWriter write)
    : memory_(std::move(stateFolder)), write_(std::move(write)) {}

std::int32_t HwmonFanStateWriter::returnFor(int error) {
    switch (error) {
    case 0:
        return SMCReturn::success;
    case EACCES:
    case EROFS:
        return SMCReturn::notPrivileged;
    case EPERM: // thinkpad_acpi without fan_control=1
        return SMCReturn::notPermitted;
    default:
        return writeErrorReturn;
    }
}

std::optional<std::string> hwmonTargetFile(const HwmonFanChannel& fan) {
    // A fan switched through pwmN_enable is steered by its duty; a target file is then the
    // automatic controller's business (amdgpu refuses it).
    if (fan.pwm && fan.pwmEnable) {
        return std::nullopt;
    }
    return fan.target ? fan.target : fan.output;
}

std::optional<std::string> hwmonModeFile(const HwmonFanChannel& fan) {
    return fan.pwmEnable ? fan.pwmEnable : fan.manual;
}

bool HwmonFanStateWriter::takeOver(const HwmonFanChannel& fan) {
    if (memory_.recall(fan.id)) {
        return true; // the first state stays the one to go back to
    }
    FanControlMemory::Original original;
    if (auto modeFile = hwmonModeFile(fan)) {
        auto current = sysfs::readInteger(*modeFile);
        if (!current) {
            tell(describe(fan) + ": not taken over: its mode (" + fileName(*modeFile) +
                 ") cannot be read, so it could not be handed back as it was");
            return false;
        }
        original.enable = *current;
    }
    // The duty or target it is steered by is put back too: one that cannot be read is not
    // known, and the fan is not taken.
    auto readSteering = [&](const std::string& path) {
        auto value = sysfs::readInteger(path);
        if (!value) {
            tell(describe(fan) + ": not taken over: its setting (" + fileName(path) +
                 ") cannot be read, so it could not be handed back as it was");
        }
        return value;
    };
    if (fan.pwm && !(original.pwm = readSteering(*fan.pwm))) {
        return false;
    }
    if (auto targetFile = hwmonTargetFile(fan);
        targetFile && !(original.target = readSteering(*targetFile))) {
        return false;
    }
    if (!memory_.remember(fan.id, original)) {
        tell(describe(fan) + ": not taken over: what it is set to cannot be kept in " +
             memory_.folder() + ", so it could not be handed back as it was");
        return false;
    }
    return true;
}

int HwmonFanStateWriter::writeTelling(const HwmonFanChannel& fan, const std::string& path,
                                      const std::string& text) {
    const int error = write_(path, text);
    if (error != 0) {
        tell(describe(fan) + ": writing " + text + " to " + fileName(path) +
             " failed: " + std::strerror(error));
    }
    return error;
}

void HwmonFanStateWriter::tell(std::string notice) {
    // Told once while it waits to be told, however often it happens meanwhile.
    if (std::find(notices_.begin(), notices_.end(), notice) == notices_.end()) {
        notices_.push_back(std::move(notice));
    }
}

HwmonFanStateWriter::Outcome HwmonFanStateWriter::writeMode(const HwmonFanChannel& fan,
                                                            bool manual) {
    const auto modeFile = hwmonModeFile(fan);
    if (manual) {
        const bool heldBefore = memory_.recall(fan.id).has_value();
        if (!takeOver(fan)) {
            return {writeErrorReturn, 0};
        }
        // A fan without a mode file is steered by its target or duty alone.
        if (!modeFile) {
            return {};
        }
        // Already ours and still manual: nothing to write. A mode the firmware or another
        // program changed (after resume, say) is written again.
        if (sysfs::readInteger(*modeFile) == manualEnable) {
            return {};
        }
        const int error = write_(*modeFile, "1");
        // Refused (thinkpad_acpi without fan_control=1, say): nothing changed, so nothing is
        // kept to give back. A write that timed out may still land, and stays remembered.
        if (error != 0 && error != ETIMEDOUT && !heldBefore) {
            memory_.forget(fan.id);
        }
        return {returnFor(error), 0};
    }
    if (auto original = memory_.recall(fan.id)) {
        Outcome outcome = restore(fan, *original);
        if (outcome.kernelReturn == SMCReturn::success) {
            memory_.forget(fan.id);
        }
        return outcome;
    }
    // Nothing remembered: this program never took the fan (or gave it back already). Manual or
    // not, it is as another program or its user set it.
    return {};
}

HwmonFanStateWriter::Outcome HwmonFanStateWriter::restore(const HwmonFanChannel& fan,
                                                          const FanControlMemory::Original& was) {
    int firstError = 0; // of the target and duty
    auto attempt = [&](const std::string& path, std::int64_t value) {
        const int error = writeTelling(fan, path, std::to_string(value));
        if (firstError == 0) {
            firstError = error;
        }
    };
    const auto targetFile = hwmonTargetFile(fan);
    if (was.target && targetFile) {
        attempt(*targetFile, *was.target);
    }
    // Duty first, then the mode that reads it.
    if (was.pwm && fan.pwm) {
        attempt(*fan.pwm, *was.pwm);
    }
    // Steered by its target or duty alone: those were the whole of it.
    if (!fan.pwmEnable && !fan.manual) {
        return {returnFor(firstError), 0};
    }
    // Otherwise the mode decides: back in its own mode, the fan is its driver's again even
    // where its duty could not be written (that is told), and nothing is kept to retry.
    // A fan its user held manual is theirs only at their duty: until that is back, it is kept.
    if (!fan.pwmEnable) {
        const int error = writeTelling(fan, *fan.manual, std::to_string(was.enable));
        return {returnFor(error != 0 ? error : (was.enable != 0 ? firstError : 0)), 0};
    }
    if (was.enable == manualEnable) {
        const int error = writeTelling(fan, *fan.pwmEnable, "1");
        return {returnFor(error != 0 ? error : firstError), 0};
    }
    const Outcome mode = enableAutomatic(fan, was.enable);
    if (mode.kernelReturn != SMCReturn::success) {
        tell(describe(fan) + ": it could not be given back its mode " + std::to_string(was.enable));
    }
    return mode;
}

HwmonFanStateWriter::Outcome HwmonFanStateWriter::enableAutomatic(const HwmonFanChannel& fan,
                                                                  std::int64_t wanted) {
    const std::string& enable = *fan.pwmEnable;
    if (int error = write_(enable, std::to_string(wanted)); error != 0 && error != EINVAL) {
        return {returnFor(error), 0};
    }
    if (sysfs::readInteger(enable) == wanted) {
        return {};
    }
    // A driver that does not take an automatic mode is held at full duty, the safe state.
    if (!fan.pwm) {
        return {writeErrorReturn, 0};
    }
    write_(enable, "1");
    if (int error = write_(*fan.pwm, std::to_string(fullDuty)); error != 0) {
        return {returnFor(error), 0};
    }
    tell(describe(fan) + ": its driver did not accept automatic control, so it runs at full speed");
    return {};
}

HwmonFanStateWriter::Outcome HwmonFanStateWriter::writeTarget(const HwmonFanChannel& fan,
                                                              const HwmonFanSteering& steering,
                                                              float rpm) {
    if (!std::isfinite(rpm) || rpm < 0) {
        return {0, badArgumentResult};
    }
    if (auto targetFile = hwmonTargetFile(fan)) {
        long value = std::lround(std::min(rpm, 100000.0f));
        return {returnFor(write_(*targetFile, std::to_string(value))), 0};
    }
    int duty = steering.duty ? steering.duty->dutyFor(rpm) : static_cast<int>(fullDuty);
    return {returnFor(write_(*fan.pwm, std::to_string(duty))), 0};
}

std::optional<FanControlMemory::Original>
HwmonFanStateWriter::currentState(const HwmonFanChannel& fan) const {
    FanControlMemory::Original state;
    if (auto modeFile = hwmonModeFile(fan)) {
        auto enable = sysfs::readInteger(*modeFile);
        if (!enable) {
            return std::nullopt;
        }
        state.enable = *enable;
    }
    state.pwm = sysfs::readInteger(*fan.pwm);
    if (!state.pwm) {
        return std::nullopt;
    }
    return state;
}

std::vector<std::string> HwmonFanStateWriter::takeNotices() {
    return std::exchange(notices_, {});
}

} // namespace ventoral

#pragma once

#include "core/smc/SMCProtocol.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ventoral {

struct OperatorKeyInfo {
    std::uint32_t dataSize = 0;
    std::string dataType;
    std::uint8_t dataAttributes = 0;
};

// The helper's own controller writer: no caches, plain results, every exchange under `lock`.
class DirectSMCOperator {
public:
    explicit DirectSMCOperator(std::unique_ptr<SmcTransport> transport);
    DirectSMCOperator(const DirectSMCOperator&) = delete;
    DirectSMCOperator& operator=(const DirectSMCOperator&) = delete;
    ~DirectSMCOperator();

    bool openConnection();
    std::optional<OperatorKeyInfo> readKeyInfo(const std::string& key);
    std::optional<double> readNumber(const std::string& key);
    bool writeRaw(const std::string& key, std::span<const std::uint8_t> bytes,
                  std::optional<std::string> dataType = std::nullopt);

    int readFanCount();
    bool setFanMode(std::int64_t index, std::int64_t mode);
    bool setFanRPM(std::int64_t index, float rpm);
    bool resetAllFansToAuto();
    // Hands fans back exactly as they were before this program took them over: of `fans`, and
    // with `everyRemembered` of every fan the controller remembers taking, those it remembers
    // (every one of `fans` where it keeps no memory). Fans it never took stay as they are.
    // Returns the fans handed back, by the index they were asked by.
    std::vector<std::int64_t> handBackFans(const std::vector<std::int64_t>& fans,
                                           bool everyRemembered);
    // Whether the fan reports manual control now.
    bool isFanManual(std::int64_t index);
    // Whether a controller remembering its takeovers says this program took the fan.
    bool isTakenOver(std::int64_t index);
    // Of `tried`, the fans `handBackFans` did not hand back that this program still holds, where
    // they are now.
    std::vector<std::int64_t> stillTaken(const std::vector<std::int64_t>& tried,
                                         const std::vector<std::int64_t>& handedBack);
    // Where the fan that was written manual as `index` is now: `index` itself unless the fans
    // moved (a driver bound again), none when it is gone.
    std::optional<std::int64_t> whereNow(std::int64_t index);
    std::vector<std::string> takeNotices();
    // Each fan's hardware name and limits, where the controller knows more than its keys.
    std::vector<FanLimitsInfo> fanLimits();
    // Measures a fan's limits and keeps them (minutes); other calls go on meanwhile.
    FanCalibrationOutcome calibrateFan(std::int64_t index, const FanCalibrationControl& control);

    // The same controller for a reader of the machine's state (fans, temperatures), each
    // exchange under this operator's lock. Reads only; it must not outlive the operator.
    std::unique_ptr<SmcTransport> readingTransport();

private:
    friend class OperatorReadingTransport;
    bool openUnlocked();
    // A listed fan that a controller remembering its takeovers says this program never took.
    bool neverTakenOver(std::int64_t index);
    // Notes which fan `index` is now, for a hand-back after the indices have moved; a fan once
    // written at `index` that moved away is handed back, as its caller can no longer name it.
    void noteIdentity(std::int64_t index);
    bool writeMode(std::int64_t index, std::int64_t mode);
    // The reply record of a call the controller accepted, or nothing.
    std::optional<SMCKeyData_t> callUnlocked(const SMCKeyData_t& input);
    // The key-information sub-record exactly as the controller returned it.
    std::optional<SMCKeyInfoData> readKeyInfoUnlocked(const std::string& key);

    std::unique_ptr<SmcTransport> transport_;
    std::mutex lock_;
    std::mutex identitiesLock_;
    std::map<std::int64_t, std::string> identities_; // of the fans written manual, by index
};

} // namespace ventoral

#pragma once

#include "core/smc/SMCProtocol.h"
#include "platform/hwmon/FanCalibrationStore.h"
#include "platform/hwmon/FanCalibrator.h"
#include "platform/hwmon/FanControlMemory.h"
#include "platform/hwmon/HwmonFanCalibration.h"
#include "platform/hwmon/HwmonFanLimits.h"
#include "platform/hwmon/HwmonFanStateWriter.h"
#include "platform/hwmon/HwmonInventory.h"
#include "platform/hwmon/HwmonKeyTable.h"
#include "platform/hwmon/HwmonReadingMemo.h"
#include "platform/power/RaplMeter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace ventoral {

// A virtual controller whose keys are the machine's hwmon fans, temperatures and power
// readings, answering records exactly as the real controller would.
class HwmonSmcTransport final : public SmcTransport, public FanDriverControl {
public:
    static constexpr std::uint8_t keyNotFoundResult = 0x84;
    static constexpr std::uint8_t badArgumentResult = HwmonFanStateWriter::badArgumentResult;
    static constexpr std::uint8_t readFailedResult = 0x8A;
    static constexpr std::int32_t writeErrorReturn = HwmonFanStateWriter::writeErrorReturn;
    // Only fans 0 to 9 have keys of their own: "F10Ac" folds to the same code as "F10Mn".
    static constexpr std::size_t maxFans = 10;
    // Drivers answer in milliseconds; one that does not must not hold up a hand-back.
    static constexpr std::chrono::milliseconds attributeWriteLimit{2000};

    using AttributeWriter = HwmonFanStateWriter::AttributeWriter;
    // Waits while a calibration lets a fan settle; tests move a fake clock instead.
    using Sleeper = std::function<void(double seconds)>;

    HwmonSmcTransport(std::string sysfsRoot, std::string stateFolder,
                      RaplMeter::MonotonicClock clock = monotonicSeconds,
                      AttributeWriter writer = {}, Sleeper sleep = {});

    bool open() override;
    void close() override;
    bool isOpen() const override;
    Reply call(const SMCRecordBytes& input) override;
    FanDriverControl& drivers() override { return *this; }
    std::optional<std::set<std::int64_t>> fansTakenOver() override;
    std::vector<std::string> takeNotices() override;
    std::vector<std::string> unlistedFans() override;
    std::vector<FanLimitsInfo> fanLimits() override;
    std::map<std::int64_t, double> assumedFanDuties() override;
    bool fanLimitsChanged() override;
    FanCalibrationOutcome calibrateFan(std::int64_t index,
                                       const FanCalibrationControl& control) override;
    std::optional<std::string> keySource(const std::string& key) override;
    // Pacing and safety limits of calibrations; tests make them short.
    void setCalibrationTiming(const FanCalibrationTiming& timing);

    // The temperatures its keys read, shared with a thermal channel source over the same
    // machine so that one pass reads each file once.
    std::shared_ptr<HwmonReadingMemo> temperatureReadings() const { return temperatures_; }

    // The fan channels behind "F0…" to "F9…", in key order.
    std::vector<HwmonFanChannel> fanChannels() const;

private:
    using WriteOutcome = HwmonFanStateWriter::Outcome;
    void buildUnlocked();

    const std::string root_;
    HwmonFanStateWriter fanState_;
    RaplMeter::MonotonicClock clock_;
    Sleeper sleep_;
    FanCalibrationStore calibrations_;
    std::shared_ptr<HwmonReadingMemo> temperatures_;
    FanCalibrationTiming calibrationTiming_;
    std::optional<std::string> calibrationStamp_;
    // When the calibration document was last looked at: a look costs a path walk, and a
    // calibration stored elsewhere may take a moment to be noticed.
    double lastStampCheck_ = -std::numeric_limits<double>::infinity();
    static constexpr double stampCheckInterval = 2;
    mutable std::mutex mutex_;
    std::atomic<bool> open_ = false;
    bool rescanNeeded_ = true;
    std::vector<HwmonFanChannel> fans_;
    std::vector<HwmonFanSteering> steering_;
    std::vector<std::string> fanFolders_; // where each fan's input led when it was scanned
    std::string cpuPackageInput_;
    HwmonKeyTable keys_{fanState_, temperatures_};
    std::vector<std::string> unlisted_;
    HwmonFanCalibration calibration_{fanState_, mutex_, calibrations_, clock_, sleep_};
};

} // namespace ventoral

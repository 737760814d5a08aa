/*
 * Exposes each hwmon temperature input found under the sysfs root as a ThermalChannel whose
 * readings go through one HwmonReadingMemo. copyServices scans the tree afresh on every call.
 * Every channel it builds shares the source's memo and holds that memo's entry for its own input
 * file. beginPass and endPass only forward to the memo, so all channels read inside one pass share
 * its bookkeeping.
 */
#include "platform/hwmon/HwmonThermalChannelSource.h"

#include "platform/hwmon/HwmonInventory.h"

namespace ventoral {
namespace {

class HwmonThermalChannel final : public ThermalChannel {
public:
    HwmonThermalChannel(const HwmonTemperatureChannel& channel,
                        std::shared_ptr<HwmonReadingMemo> readings)
        : product_(channel.product()), path_(channel.input), identity_(channel.id),
          readings_(std::move(readings)), input_(readings_->entry(channel.input)) {}

    std::optional<std::string> product() const override { return product_; }
    std::optional<std::string> source() const override { return path_; }
    std::optional<std::string> identity() const override { return identity_; }

    std::optional<double> currentTemperature() override {
        // Inputs hold millidegrees Celsius, so 45500 reads as 45.5; when the memo gives no
        // integer, the channel reports no temperature.
        auto millidegrees = readings_->readInteger(*input_);
        if (!millidegrees) {
            return std::nullopt;
        }
        return static_cast<double>(*millidegrees) / 1000.0;
    }

private:
    std::string product_;
    std::string path_;
    std::string identity_;
    std::shared_ptr<HwmonReadingMemo> readings_;
    std::shared_ptr<HwmonReadingMemo::Entry> input_;
};

} // namespace

HwmonThermalChannelSource::HwmonThermalChannelSource(std::string sysfsRoot,
                                                     std::shared_ptr<HwmonReadingMemo> readings)
    : root_(std::move(sysfsRoot)),
      readings_(readings ? std::move(readings) : std::make_shared<HwmonReadingMemo>()) {}

std::vector<std::shared_ptr<ThermalChannel>> HwmonThermalChannelSource::copyServices() {
    std::vector<std::shared_ptr<ThermalChannel>> channels;
    // Each call builds new channel objects from a fresh scan; channels from an earlier call are
    // not reused.
    for (const auto& t : scanHwmon(root_).temperatures) {
        channels.push_back(std::make_shared<HwmonThermalChannel>(t, readings_));
    }
    return channels;
}

void HwmonThermalChannelSource::beginPass() {
    readings_->beginPass();
}

void HwmonThermalChannelSource::endPass() {
    readings_->endPass();
}

} // namespace ventoral

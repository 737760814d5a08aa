/*
 * Reads the machine into a metrics snapshot: fans from the controller, temperatures from the
 * thermal source, power rails from controller keys, and the battery's charge from the power-supply
 * files under the sysfs root. A missing reading stays empty rather than zero, so the exposition
 * leaves out that series.
 */
#include "helper/metrics/MetricsCollector.h"

#include "core/smc/SMCKeys.h"
#include "platform/power/PowerSupplies.h"

namespace ventoral {
namespace {

// Where both readings are there, their product, as precise as the readings are.
std::optional<double> product(std::optional<double> a, std::optional<double> b) {
    // Rounded to float, so the exposition's sampleValue prints the shortest text that reads back
    // as that float.
    return a && b ? std::optional<double>(static_cast<float>(*a * *b)) : std::nullopt;
}

// The power coming in through USB-C sources, where one reports it.
std::optional<double> adapterWatts(DirectSMCOperator& smc) {
    std::optional<double> total;
    // Ports 1 to 4 that report both voltage and current are summed: 20 V × 3 A on port 1 and 5 V ×
    // 0.5 A on port 2 give 62.5 W.
    for (int port = 1; port <= 4; ++port) {
        if (auto watts = product(smc.readNumber(SMCKey::portVoltage(port)),
                                 smc.readNumber(SMCKey::portCurrent(port)))) {
            total = total.value_or(0) + *watts;
        }
    }
    // The adapter key is read only when no port gave both readings.
    return total ? total : smc.readNumber(SMCKey::adapterPower);
}

// A battery key in volts or amperes. Integer types count thousandths and, unlike the
// controller's other integers, are little-endian: the generic reading has them swapped.
std::optional<double> batteryUnits(DirectSMCOperator& smc, const char* key) {
    auto info = smc.readKeyInfo(key);
    auto value = smc.readNumber(key);
    if (!info || !value) {
        return std::nullopt;
    }
    // A float-typed key already holds units and is returned as read.
    if (info->dataType == SMCType::flt) {
        return *value;
    }
    // Keeps the low 16 bits and swaps the bytes. A stored 12000 is the bytes E0 2E, read
    // generically as 0xE02E (57390); swapped it is 0x2EE0, 12000, so 12.0 V. As si16, a read
    // 0x0CFE swaps to 0xFE0C, which is -500, so -0.5 A.
    const auto raw = static_cast<std::uint16_t>(static_cast<std::int32_t>(*value));
    const auto swapped = static_cast<std::uint16_t>((raw >> 8) | (raw << 8));
    const double units = info->dataType == SMCType::si16 ? static_cast<std::int16_t>(swapped)
                                                         : static_cast<double>(swapped);
    return units / 1000.0;
}

// Each fan's name and limits: from the controller where it knows them, else from its keys.
std::vector<FanLimitsInfo> fansOf(DirectSMCOperator& smc) {
    // Without limits from the controller, fans are built from the fan count and their minimum and
    // maximum keys; their names stay empty.
    auto fans = smc.fanLimits();
    if (!fans.empty()) {
        return fans;
    }
    const int count = smc.readFanCount();
    for (int i = 0; i < count; ++i) {
        FanLimitsInfo fan;
        fan.index = i;
        auto narrow = [](std::optional<double> v) {
            return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
        };
        fan.minimum = narrow(smc.readNumber(SMCKey::fan(i, SMCKey::FanField::minimum)));
        fan.maximum = narrow(smc.readNumber(SMCKey::fan(i, SMCKey::FanField::maximum)));
        fans.push_back(fan);
    }
    return fans;
}

} // namespace

MetricsSnapshot readMachineMetrics(DirectSMCOperator& smc, ThermalChannelSource& thermal,
                                   const std::string& sysfsRoot) {
    MetricsSnapshot s;
    for (const FanLimitsInfo& limits : fansOf(smc)) {
        MetricsSnapshot::Fan fan;
        fan.index = limits.index;
        // An empty name becomes "Fan 0", "Fan 1" and so on.
        fan.label = limits.name.empty() ? "Fan " + std::to_string(limits.index) : limits.name;
        fan.speedRPM = smc.readNumber(SMCKey::fan(limits.index, SMCKey::FanField::actual));
        fan.targetRPM = smc.readNumber(SMCKey::fan(limits.index, SMCKey::FanField::target));
        fan.minimumRPM = limits.minimum;
        fan.maximumRPM = limits.maximum;
        // Any nonzero mode counts as manual; an unreadable mode leaves manual empty, so no manual
        // series is written for that fan.
        if (auto mode = smc.readNumber(SMCKey::fan(limits.index, SMCKey::FanField::mode))) {
            fan.manual = *mode != 0;
        }
        s.fans.push_back(std::move(fan));
    }

    // The pass brackets the channel walk; null channels and channels lacking a name or a
    // temperature are skipped.
    thermal.beginPass();
    for (const auto& channel : thermal.copyServices()) {
        if (!channel) {
            continue;
        }
        auto name = channel->product();
        auto celsius = channel->currentTemperature();
        if (name && celsius) {
            s.temperatures.push_back({*name, *celsius});
        }
    }
    thermal.endPass();

    s.systemWatts = smc.readNumber(SMCKey::systemPower);
    s.cpuPackageWatts = smc.readNumber(SMCKey::cpuPackagePower);
    // Volts times amps, the current positive while charging.
    s.batteryWatts = product(batteryUnits(smc, SMCKey::batteryVoltage),
                             batteryUnits(smc, SMCKey::batteryCurrent));
    s.adapterWatts = adapterWatts(smc);
    if (auto battery = systemBattery(listPowerSupplies(sysfsRoot))) {
        if (auto percent = battery->integer("capacity")) {
            // The capacity percentage becomes a ratio: 87 gives 0.87.
            s.batteryChargeRatio = static_cast<double>(*percent) / 100.0;
        }
    }
    return s;
}

} // namespace ventoral

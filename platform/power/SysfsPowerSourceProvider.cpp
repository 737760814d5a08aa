/*
 * Turns the kernel's power_supply entries into the power-source descriptions and the battery
 * registry dictionary. Every query takes a fresh list from the shared PowerSupplySet and splits it
 * into batteries and online external supplies. External supplies are Mains or USB types that are
 * not device-scoped. From the raw sysfs units (microvolts, microamps, microwatts, microwatt-hours
 * and microamp-hours) the code derives percentages, minutes, milliamp-hours and watts. Most
 * derived values are simply left out when their inputs are missing or not positive.
 */
#include "platform/power/SysfsPowerSourceProvider.h"

#include "core/common/Format.h"
#include "core/power/BatteryTelemetryParser.h"

#include <cmath>

namespace ventoral {
namespace {

namespace DK = PowerSourceKey;
namespace RK = BatteryRegistryKey;

bool isExternalType(const std::string& type) {
    // Matches any type beginning with "USB".
    return type == "Mains" || type.rfind("USB", 0) == 0;
}

std::optional<double> positive(std::optional<std::int64_t> value) {
    // Zero counts as absent, so callers can divide by a result without checking it.
    if (!value || *value <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(*value);
}

std::int64_t rounded(double value) {
    return static_cast<std::int64_t>(roundHalfAway(value));
}

// Minutes until empty (discharging) or full (charging): the driver's own estimate, else the
// remaining energy or charge over the present rate; -1 while the rate is unknown.
std::int64_t minutesUntil(const PowerSupply& battery, bool toFull) {
    const char* estimate = toFull ? "time_to_full_now" : "time_to_empty_now";
    // The driver estimate is in seconds: 5430 s rounds to 91 minutes.
    if (auto seconds = positive(battery.integer(estimate))) {
        return rounded(*seconds / 60);
    }
    // Energy fields are tried before charge fields; a pair is skipped when its amount or rate is
    // missing or the rate is zero.
    for (auto [amount, full, rate] : {std::tuple{"energy_now", "energy_full", "power_now"},
                                      std::tuple{"charge_now", "charge_full", "current_now"}}) {
        auto now = battery.integer(amount);
        auto rateValue = battery.integer(rate);
        if (!now || !rateValue || *rateValue == 0) {
            continue;
        }
        double remaining = static_cast<double>(*now);
        if (toFull) {
            auto capacity = battery.integer(full);
            if (!capacity) {
                continue;
            }
            // Charging counts what is still to add: full 50000000 minus now 20000000, over a rate
            // of 15000000, gives 2 hours, which is 120 minutes.
            remaining = static_cast<double>(*capacity - *now);
        }
        // Only the rate's size is used, so a negative current still gives a positive time.
        double hours = remaining / std::fabs(static_cast<double>(*rateValue));
        // A present amount above full gives negative hours, so the code falls through to the next
        // pair or to -1.
        if (std::isfinite(hours) && hours >= 0) {
            return rounded(hours * 60);
        }
    }
    return -1;
}

std::optional<std::int64_t> capacityPercent(const PowerSupply& battery) {
    // The driver's own percentage is used as it stands, with no range check.
    if (auto capacity = battery.integer("capacity")) {
        return *capacity;
    }
    for (auto [now, full] :
         {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
        auto n = battery.integer(now);
        auto f = positive(battery.integer(full));
        if (n && f) {
            // energy_now 30000000 of energy_full 40000000 gives 75.
            return rounded(static_cast<double>(*n) / *f * 100);
        }
    }
    return std::nullopt;
}

// A battery capacity in mAh from charge_* (µAh) or energy_* (µWh over a voltage).
struct Capacities {
    std::optional<std::int64_t> design, full;
    std::optional<std::string> voltageSource;
};

Capacities capacitiesOf(const PowerSupply& battery) {
    Capacities c;
    auto design = positive(battery.integer("charge_full_design"));
    auto full = positive(battery.integer("charge_full"));
    if (design || full) {
        // Converts µAh to mAh, so 4500000 becomes 4500. When either charge capacity is positive,
        // the energy fields are never consulted.
        c.design = design ? std::optional(rounded(*design / 1000)) : std::nullopt;
        c.full = full ? std::optional(rounded(*full / 1000)) : std::nullopt;
        return c;
    }
    auto energyDesign = positive(battery.integer("energy_full_design"));
    auto energyFull = positive(battery.integer("energy_full"));
    if (!energyDesign && !energyFull) {
        return c;
    }
    std::optional<double> microvolts = positive(battery.integer("voltage_min_design"));
    // The design minimum voltage is preferred over voltage_now, and the name of the field used is
    // kept so that the registry can report it.
    c.voltageSource = "voltage_min_design";
    if (!microvolts) {
        microvolts = positive(battery.integer("voltage_now"));
        c.voltageSource = "voltage_now";
    }
    if (!microvolts) {
        c.voltageSource.reset();
        return c;
    }
    // µWh / µV = Ah.
    auto toMAh = [&](std::optional<double> microwattHours) -> std::optional<std::int64_t> {
        if (!microwattHours) {
            return std::nullopt;
        }
        // 57000000 µWh over 11400000 µV is 5 Ah, which is 5000 mAh.
        return rounded(*microwattHours / *microvolts * 1000);
    };
    c.design = toMAh(energyDesign);
    c.full = toMAh(energyFull);
    return c;
}

// The kernel's health words, in the registry's vocabulary; none for passing states.
std::optional<std::string> healthWord(const std::string& health) {
    if (health == "Good") {
        return "Good";
    }
    if (health == "Dead" || health == "Unspecified failure" || health == "Over voltage" ||
        health == "Over current") {
        return "Service Battery";
    }
    if (health == "Calibration required") {
        return "Check Battery";
    }
    // Any other word, Unknown included, leaves health out of the registry.
    return std::nullopt;
}

// Input power through a USB-C supply, in mW.
std::optional<std::int64_t> usbInputMilliwatts(const std::vector<PowerSupply>& external) {
    for (const PowerSupply& supply : external) {
        auto volts = positive(supply.integer("voltage_now"));
        auto amps = supply.integer("current_now");
        // Mains entries are skipped and the first other supply with both readings wins: 20000000
        // µV times 3000000 µA over 1e9 gives 60000 mW.
        if (supply.type != "Mains" && volts && amps) {
            return rounded(*volts * std::fabs(static_cast<double>(*amps)) / 1e9);
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<PowerSupply> onlineExternalSupplies(const std::vector<PowerSupply>& supplies) {
    std::vector<PowerSupply> online;
    for (const PowerSupply& supply : supplies) {
        // Device-scoped supplies are left out, so they never count as the machine's external
        // power.
        if (isExternalType(supply.type) && supply.scope != "Device" && supply.isOnline()) {
            online.push_back(supply);
        }
    }
    return online;
}

std::optional<std::int64_t> ratedWatts(const PowerSupply& supply) {
    auto volts = positive(supply.integer("voltage_max"));
    auto amps = positive(supply.integer("current_max"));
    if (!volts || !amps) {
        return std::nullopt;
    }
    // voltage_max 20000000 µV and current_max 3250000 µA give 65 W.
    return rounded(*volts * *amps / 1e12);
}

std::optional<std::vector<LooseDictionary>> SysfsPowerSourceProvider::powerSourceDescriptions() {
    const auto supplies = supplies_->current();
    // Any online external supply marks every battery as running on AC power.
    const bool external = !onlineExternalSupplies(supplies).empty();
    std::vector<LooseDictionary> descriptions;
    for (const PowerSupply& battery : supplies) {
        if (battery.type != "Battery" || battery.scope == "Device") {
            continue;
        }
        const std::string status = battery.text("status").value_or("");
        LooseDictionary d{
            {DK::type, DK::internalBattery},
            {DK::name, battery.name},
            {DK::isPresent, battery.integer("present").value_or(1) == 1},
            {DK::powerSourceState, external ? DK::acPower : DK::batteryPower},
            {DK::maxCapacity, 100},
        };
        // The charging flags are set only when the status says something; an empty status or
        // Unknown leaves both out.
        if (!status.empty() && status != "Unknown") {
            d.emplace(DK::isCharging, status == "Charging");
            d.emplace(DK::isCharged, status == "Full");
        }
        if (auto percent = capacityPercent(battery)) {
            d.emplace(DK::currentCapacity, *percent);
        }
        if (status == "Discharging") {
            // A time is added only in the matching state, and it is -1 when no rate is known.
            d.emplace(DK::timeToEmpty, minutesUntil(battery, false));
        }
        if (status == "Charging") {
            d.emplace(DK::timeToFullCharge, minutesUntil(battery, true));
        }
        descriptions.push_back(std::move(d));
    }
    if (descriptions.empty()) {
        // No system battery: the machine runs from the mains, whatever adapter entries say (a
        // desktop often lists no power supply at all).
        descriptions.push_back(
            LooseDictionary{{DK::isPresent, false}, {DK::powerSourceState, DK::acPower}});
    }
    return descriptions;
}

std::optional<LooseDictionary> SysfsPowerSourceProvider::externalAdapterDetails() {
    // Only the first online supply that has a rated wattage is reported.
    for (const PowerSupply& supply : onlineExternalSupplies(supplies_->current())) {
        if (auto watts = ratedWatts(supply)) {
            return LooseDictionary{{DK::watts, *watts}, {DK::name, supply.name}};
        }
    }
    return std::nullopt;
}

LooseDictionary SysfsPowerSourceProvider::batteryRegistry() {
    const auto supplies = supplies_->current();
    auto battery = systemBattery(supplies);
    // With no system battery, the registry is empty rather than partly filled.
    if (!battery) {
        return {};
    }
    const auto external = onlineExternalSupplies(supplies);
    const std::string status = battery->text("status").value_or("");
    LooseDictionary r{{RK::externalConnected, !external.empty()},
                      {RK::isCharging, status == "Charging"}};
    if (auto percent = capacityPercent(*battery)) {
        r.emplace(RK::currentCapacity, *percent);
    }
    if (auto volts = batteryVolts(*battery)) {
        // Volts and amps become millivolts and milliamps, rounded half away from zero.
        r.emplace(RK::voltage, rounded(*volts * 1000));
    }
    if (auto amps = batteryAmps(*battery)) {
        r.emplace(RK::instantAmperage, rounded(*amps * 1000));
    }
    Capacities capacities = capacitiesOf(*battery);
    if (capacities.design) {
        r.emplace(RK::designCapacity, *capacities.design);
    }
    if (capacities.full) {
        r.emplace(RK::fullChargeCapacity, *capacities.full);
    }
    if (capacities.voltageSource) {
        r.emplace("CapacityVoltageSource", *capacities.voltageSource);
    }
    // A negative cycle count is dropped.
    if (auto cycles = battery->integer("cycle_count"); cycles && *cycles >= 0) {
        r.emplace(RK::cycleCount, *cycles);
    }
    if (auto word = healthWord(battery->text("health").value_or(""))) {
        r.emplace(RK::batteryHealth, *word);
    }
    if (auto milliwatts = usbInputMilliwatts(external)) {
        r.emplace(RK::powerTelemetryData, LooseDictionary{{RK::systemPowerIn, *milliwatts}});
    }
    // As in the adapter details, only the first rated external supply is recorded.
    for (const PowerSupply& supply : external) {
        if (auto watts = ratedWatts(supply)) {
            r.emplace(RK::adapterDetails, LooseDictionary{{RK::watts, *watts}});
            break;
        }
    }
    return r;
}

} // namespace ventoral

/*
 * Turns battery, health and power snapshots into the text, colours and rows of the battery page.
 * Each function reads only the snapshots passed in and builds fresh values. Rows appear in the
 * order they are added. Optional readings add their row only when present, while the charge,
 * system total, low power mode and uptime rows always appear, with a placeholder where a reading
 * is missing.
 */
#include "application/ui/BatteryPowerPagePresenter.h"

#include "core/common/Format.h"
#include "core/power/PowerFormatters.h"

#include <cmath>

namespace ventoral::BatteryPowerPage {
namespace {

using T = BatteryTintRole;

std::string text(std::string_view value) {
    return std::string(value);
}

} // namespace

// When on, the symbol is near-black at 0.88 opacity over the warm plate from lowPowerOnFill; when
// off, it is orange at full opacity.
LowPowerHeaderButton lowPowerButton(bool isLowPowerMode) {
    if (isLowPowerMode) {
        return {text(BatteryPowerPageText::lowPowerOn), {ColorRole::black, 0.88}, true};
    }
    return {text(BatteryPowerPageText::lowPowerOff), {ColorRole::orange, 1}, false};
}

QColor lowPowerOnFill() {
    return Palette::rgb(1.0, 0.8, 0.16);
}

// Charging is checked first, so a charging pack is green at any level. Otherwise a present battery
// at 20% is red and one at 21% is blue.
BatteryOverview overview(const BatteryStateSnapshot& battery, const BatteryHealthSnapshot& health) {
    BatteryOverview o;
    o.symbol = battery.symbolName();
    // Without a battery nothing runs low: the red of an empty pack would be a false alarm.
    o.tileColor = battery.isCharging                              ? ColorRole::green
                  : !battery.isPresent || battery.percentage > 20 ? ColorRole::blue
                                                                  : ColorRole::red;
    // The badge and its colour are set only when a condition is known: normal is green, any other
    // condition orange.
    if (health.condition) {
        o.conditionBadge = text(rawValue(*health.condition));
        o.conditionColor =
            *health.condition == BatteryCondition::normal ? ColorRole::green : ColorRole::orange;
    }
    o.maxCapacityPercent = health.displayMaximumCapacityPercent();
    return o;
}

// Example: rated 96 and port "USB-C" give "96 W · USB-C"; the port alone gives "USB-C", and
// neither gives an empty string.
std::string adapterDescription(const PowerTelemetrySnapshot& power) {
    std::string parts;
    if (power.adapterRatedWatts) {
        parts = std::to_string(*power.adapterRatedWatts) + " W";
    }
    if (power.chargingPortType) {
        parts += (parts.empty() ? "" : " \u00B7 ") + *power.chargingPortType;
    }
    return parts;
}

std::vector<PanelDetailRowModel> batteryHealthRows(const BatteryStateSnapshot& battery,
                                                   const BatteryHealthSnapshot& health) {
    std::vector<PanelDetailRowModel> rows;
    const auto add = [&rows](const char* id, const char* label, std::string value,
                             T tint = T::primary) {
        rows.push_back({id, label, std::move(value), tint});
    };
    // Without a battery the charge row reads AC Only instead of a percentage.
    add("charge_lvl", "Current Charge",
        battery.isPresent ? std::to_string(battery.percentage) + "%" : "AC Only");
    if (auto percent = health.displayMaximumCapacityPercent()) {
        add("max_pct", "Maximum Capacity", std::to_string(*percent) + "%");
    }
    if (health.maximumCapacityMAh) {
        add("full_mah", "Full Charge Capacity",
            std::to_string(*health.maximumCapacityMAh) + " mAh");
    }
    if (health.designCapacityMAh) {
        add("des_mah", "Design Capacity", std::to_string(*health.designCapacityMAh) + " mAh");
    }
    // A normal condition is tinted positive, and any other condition caution.
    if (health.condition) {
        add("cond", "Battery Condition", text(rawValue(*health.condition)),
            *health.condition == BatteryCondition::normal ? T::positive : T::caution);
    }
    if (health.cycleCount) {
        add("cycles", "Cycle Count", std::to_string(*health.cycleCount));
    }
    if (health.temperatureCelsius) {
        // A temperature that is present but NaN or infinite shows the missing-value text instead
        // of a formatted number.
        add("temp", "Pack Temperature",
            std::isfinite(*health.temperatureCelsius)
                ? cformat("%.1f \u00B0C", *health.temperatureCelsius)
                : PowerText::missingValue);
    }
    add("lpm", "Low Power Mode", battery.isLowPowerMode ? "On" : "Off");
    return rows;
}

bool knowsAdapter(const BatteryStateSnapshot& battery, const PowerTelemetrySnapshot& power) {
    return battery.isPresent || power.adapterInputWatts || power.adapterRatedWatts ||
           power.chargingPortType;
}

std::vector<PanelDetailRowModel> electricalAndAdapterRows(const BatteryStateSnapshot& battery,
                                                          const PowerTelemetrySnapshot& power,
                                                          const BatteryHealthSnapshot& health) {
    std::vector<PanelDetailRowModel> rows;
    const auto add = [&rows](const char* id, const char* label, std::string value,
                             T tint = T::primary) {
        rows.push_back({id, label, std::move(value), tint});
    };
    const bool external = battery.isConnectedToPower;
    const bool adapter = knowsAdapter(battery, power);
    add("sys_w", "System Total (PSTR)",
        power.systemWatts ? PowerFormatters::watts(*power.systemWatts) : PowerText::missingValue);
    if (adapter) {
        // Shows the measured watts when known. An unmeasured input is unknown while on external
        // power, and it shows 0 W on battery, since nothing flows in.
        add("in_w", "Adapter Input (PDTR)",
            power.adapterInputWatts ? PowerFormatters::watts(*power.adapterInputWatts)
            : external              ? PowerText::missingValue
                                    : PowerFormatters::watts(0));
    }
    if (power.socPackageWatts) {
        add("soc_w", "SoC Package (PHPC)", PowerFormatters::watts(*power.socPackageWatts));
    }
    if (power.displayWatts) {
        add("disp_w", "Display Backlight", PowerFormatters::watts(*power.displayWatts));
    }
    if (power.batteryVolts) {
        add("volts", "Battery Voltage",
            std::isfinite(*power.batteryVolts) ? cformat("%.2f V", *power.batteryVolts)
                                               : PowerText::missingValue);
    }
    if (power.batteryAmps) {
        add("amps", "Battery Current", PowerFormatters::amps(*power.batteryAmps));
    }
    // There is no row without an adapter to speak of. When connected, the row shows the rating and
    // port, or just Connected; when not, it shows Disconnected in the secondary tint.
    if (!adapter) {
        // Nothing to say of an adapter.
    } else if (external) {
        const std::string parts = adapterDescription(power);
        add("adapter", "Power Adapter", parts.empty() ? "Connected" : parts);
    } else {
        add("adapter", "Power Adapter", "Disconnected", T::secondary);
    }
    // Output below 0.05 W adds no row, so a near-zero reading stays hidden.
    if (power.usbOutputWatts && *power.usbOutputWatts >= 0.05) {
        add("usb_total", "USB-C Accessory Output", PowerFormatters::watts(*power.usbOutputWatts));
    }
    add("uptime", "System Uptime", PowerDurationFormatter::uptime(health.uptimeSeconds));
    return rows;
}

} // namespace ventoral::BatteryPowerPage

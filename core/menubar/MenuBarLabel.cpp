/*
 * Builds the status item's text label from the settings and the latest readings. It also builds a
 * guide of the widest likely width by feeding menuBarLabelText synthetic readings rounded up to
 * all nines, so both strings list the same parts in the same order.
 */
#include "core/menubar/MenuBarLabel.h"

#include "core/common/Format.h"
#include "core/power/PowerFormatters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ventoral {
namespace {

// Non-finite readings print as 0; other values round half away from zero, so 47.5 becomes 48.
long long roundedInteger(double value) {
    return std::isfinite(value) ? static_cast<long long>(roundHalfAway(value)) : 0;
}

} // namespace

std::string menuBarLabelText(const MenuBarDisplaySettings& m, const MenuBarLabelReadings& r,
                             const GroupedInteger& grouped) {
    std::vector<std::string> parts;
    if (m.showPercentage) {
        parts.push_back(std::to_string(r.fanPercentage) + "%");
    }
    if (m.showRPM) {
        parts.push_back(grouped(roundedInteger(r.averageRPM)) + " RPM");
    }
    if (m.showCPUTemp) {
        parts.push_back(std::to_string(roundedInteger(r.cpuTemperature)) + "\u00B0C");
    }
    if (m.showGPUTemp) {
        // A figure that only follows the CPU's is no reading.
        parts.push_back("GPU " +
                        (r.gpuTemperature
                             ? std::to_string(roundedInteger(*r.gpuTemperature)) + "\u00B0C"
                             : std::string(PowerText::missingValue)));
    }
    // Power and battery parts are dropped when unmeasured, whereas a missing GPU figure still
    // prints its placeholder text.
    if (m.showPowerWatts && r.watts) {
        parts.push_back(PowerFormatters::compactMenuBarWatts(*r.watts));
    }
    if (m.showBatteryPercent && r.batteryPercentage) {
        parts.push_back(std::to_string(*r.batteryPercentage) + "%");
    }
    std::string text;
    // Separators go only between parts, so a single part gets none and no parts give an empty
    // string.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i ? " \u2022 " : "") + parts[i];
    }
    return text;
}

std::string menuBarLabelGuide(const MenuBarDisplaySettings& m, const MenuBarLabelReadings& r,
                              const GroupedInteger& grouped) {
    // At least `floor`; above it, the widest figure with as many digits as the reading (all
    // nines), so that the guide holds still while the reading moves.
    const auto widest = [](double value, double floor) {
        if (!std::isfinite(value) || std::fabs(value) <= floor) {
            return floor;
        }
        double nines = 9;
        // A reading of 12345 RPM climbs 9, 99, 999, 9999 to 99999, while 2150 RPM stays at the
        // 10000 floor.
        while (nines < std::round(std::fabs(value))) {
            nines = nines * 10 + 9;
        }
        return nines;
    };
    MenuBarLabelReadings guide;
    guide.fanPercentage = 100;
    guide.averageRPM = static_cast<float>(widest(r.averageRPM, 10000));
    guide.cpuTemperature = widest(r.cpuTemperature, 100);
    // The GPU figure is always filled in, so the guide holds a temperature where the label may
    // hold the shorter placeholder.
    guide.gpuTemperature = widest(r.gpuTemperature.value_or(0), 100);
    if (r.watts) {
        guide.watts = widest(*r.watts, 100);
    }
    if (r.batteryPercentage) {
        guide.batteryPercentage = 100;
    }
    return menuBarLabelText(m, guide, grouped);
}

} // namespace ventoral

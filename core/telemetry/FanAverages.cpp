/*
 * Averages fan readings for display. The mean speed and range fall back to defaults when there are
 * no fans. In the mean percentage, a driver-reported duty replaces a fan's own computed fraction.
 */
#include "core/telemetry/FanAverages.h"

#include "core/common/Format.h"

#include <algorithm>
#include <cmath>

namespace ventoral {
namespace {

// Divides by the count, so it needs at least one fan; every caller checks for an empty list first.
template <typename Field> float mean(const std::vector<FanInfo>& fans, Field field) {
    float sum = 0;
    for (const FanInfo& f : fans) {
        sum += field(f);
    }
    return sum / static_cast<float>(fans.size());
}

} // namespace

float averageRPM(const std::vector<FanInfo>& fans) {
    return fans.empty() ? 0 : mean(fans, [](const FanInfo& f) { return f.currentRPM; });
}

float averageMinRPM(const std::vector<FanInfo>& fans) {
    return fans.empty() ? 1200 : mean(fans, [](const FanInfo& f) { return f.minRPM; });
}

float averageMaxRPM(const std::vector<FanInfo>& fans) {
    if (fans.empty()) {
        return 6500;
    }
    // Minima averaging 2000 and maxima averaging 2050 give 2100.
    return std::max(mean(fans, [](const FanInfo& f) { return f.maxRPM; }),
                    averageMinRPM(fans) + 100);
}

int averageFanPercentage(const std::vector<FanInfo>& fans) {
    return averageFanPercentage(fans, {});
}

int averageFanPercentage(const std::vector<FanInfo>& fans,
                         const std::map<std::int64_t, double>& duties) {
    if (fans.empty()) {
        return 0;
    }
    double sum = 0;
    for (const FanInfo& f : fans) {
        const auto duty = duties.find(f.id);
        sum += duty == duties.end() ? f.percentage() : duty->second;
    }
    // Fractions become percent before rounding: 0.5 and 0.255 average to 37.75, which rounds to
    // 38. A NaN mean gives 0, and the clamp bounds duties outside 0 to 1.
    const double value = roundHalfAway(sum / static_cast<double>(fans.size()) * 100);
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, 0.0, 100.0));
}

} // namespace ventoral

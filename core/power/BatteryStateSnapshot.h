/*
 * Declares the battery value types and their string conversions. The charge-time state pairs a
 * kind with minutes and can be built only through its named factories, each of which fixes minutes
 * at 0 except for `estimated`. Condition and tint role are enums with raw-string conversions in
 * both directions. The live battery snapshot offers presentation queries, and the health snapshot
 * carries optional capacity and health figures. Every type has defaulted equality, so comparing
 * two values compares every field.
 */
#pragma once

#include "core/common/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ventoral {

// Time to full charge.
class BatteryChargeTimeState {
public:
    // The JSON case names for these kinds come from the table in the source file, not from these
    // identifiers.
    enum class Kind { estimated, calculating, charged, paused, unavailable };

    static BatteryChargeTimeState estimated(std::int64_t minutes) {
        return {Kind::estimated, minutes};
    }
    // Kinds other than `estimated` store 0 minutes. Because of this, two `calculating()` states
    // compare equal under the defaulted `==`.
    static BatteryChargeTimeState calculating() { return {Kind::calculating, 0}; }
    static BatteryChargeTimeState charged() { return {Kind::charged, 0}; }
    static BatteryChargeTimeState paused() { return {Kind::paused, 0}; }
    static BatteryChargeTimeState unavailable() { return {Kind::unavailable, 0}; }

    Kind kind() const { return kind_; }
    // Meaningful only for `estimated`.
    std::int64_t minutes() const { return minutes_; }

    // Has no value for `unavailable`. Callers use this to leave out the description.
    std::optional<std::string> formattedDescription() const;

    // Compares `minutes_` as well as the kind.
    friend bool operator==(const BatteryChargeTimeState&, const BatteryChargeTimeState&) = default;

private:
    // Private, so the static factories are the only way to build a state. There is no default
    // constructor, so any holder must be given a state explicitly.
    BatteryChargeTimeState(Kind kind, std::int64_t minutes) : kind_(kind), minutes_(minutes) {}

    Kind kind_;
    std::int64_t minutes_;
};

// Encodes as a single member named after the kind; `batteryChargeTimeStateFromJson` is the inverse
// and throws `DecodingError` unless exactly one case member is present.
Json toJson(const BatteryChargeTimeState& state);
BatteryChargeTimeState batteryChargeTimeStateFromJson(const Json& json);

namespace BatteryText {
// Thrown when zero or several case members are present.
inline constexpr const char* invalidCaseKeys = "Invalid number of keys found, expected one.";
inline constexpr const char* calculating = "Calculating time until full\u2026";
inline constexpr const char* fullyCharged = "Fully charged";
inline constexpr const char* chargingOnHold = "Charging on hold";
// Starts with a space because it is appended directly after the duration text.
inline constexpr const char* untilFull = " until full";
} // namespace BatteryText

enum class BatteryCondition { normal, service };
std::string_view rawValue(BatteryCondition condition);
std::optional<BatteryCondition> batteryConditionFromRaw(std::string_view raw);

enum class BatteryTintRole { primary, secondary, positive, caution, critical };
std::string_view rawValue(BatteryTintRole role);
std::optional<BatteryTintRole> batteryTintRoleFromRaw(std::string_view raw);

// Members are public, so the 0...100 clamp applies only to values passed through the constructor.
struct BatteryStateSnapshot {
    bool isPresent;
    int percentage; // 0...100
    bool isCharging;
    bool isCharged;
    bool isConnectedToPower;
    bool isLowPowerMode;
    // `summarySubtitle` shows this only when it is between 1 and 10080.
    std::optional<std::int64_t> timeToEmptyMinutes;
    BatteryChargeTimeState chargeTime;

    // Clamps `percentage` into 0...100.
    BatteryStateSnapshot(bool isPresent, std::int64_t percentage, bool isCharging, bool isCharged,
                         bool isConnectedToPower, bool isLowPowerMode,
                         std::optional<std::int64_t> timeToEmptyMinutes,
                         BatteryChargeTimeState chargeTime);

    // Priority: no battery, then Low Power Mode, then charging, then a level of 20 or below.
    BatteryTintRole tintRole() const;
    std::string symbolName() const;
    std::string summaryTitle(std::optional<double> systemWatts) const;
    std::string summarySubtitle() const;

    friend bool operator==(const BatteryStateSnapshot&, const BatteryStateSnapshot&) = default;
};

struct BatteryHealthSnapshot {
    std::optional<std::int64_t> designCapacityMAh;
    std::optional<std::int64_t> maximumCapacityMAh;
    std::optional<double> maximumCapacityPercent;
    std::optional<double> healthPercent;
    std::optional<std::int64_t> cycleCount;
    std::optional<double> temperatureCelsius;
    std::optional<BatteryCondition> condition;
    // Defaults to 0 and is not read by `displayMaximumCapacityPercent`.
    double uptimeSeconds = 0;

    // Returns a whole percentage within 1...100, or nothing when neither source value is in its
    // accepted range.
    std::optional<int> displayMaximumCapacityPercent() const;

    friend bool operator==(const BatteryHealthSnapshot&, const BatteryHealthSnapshot&) = default;
};

} // namespace ventoral

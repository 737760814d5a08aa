/*
 * Turns raw battery readings into display text, symbol names and tint roles, and converts the
 * charge-time state to and from JSON. The `caseKeys` table pairs each `Kind` with its JSON member
 * name, and both the encoder and the decoder read it, so the two directions use the same names.
 * `BatteryStateSnapshot` clamps its percentage once, at construction. Its presentation methods
 * then test presence, power and charge flags in a fixed order of priority. The condition and
 * tint-role parsers go back from a string to an enum by trying each enumerator and comparing the
 * string with its `rawValue`.
 */
#include "core/power/BatteryStateSnapshot.h"

#include "core/common/Format.h"
#include "core/power/PowerFormatters.h"

#include <array>
#include <cmath>
#include <utility>

namespace ventoral {
namespace {

using Kind = BatteryChargeTimeState::Kind;

// The single mapping between kinds and JSON member names. Decoding checks every entry, so the
// order here does not change which kind is decoded.
constexpr std::array<std::pair<Kind, const char*>, 5> caseKeys{{
    {Kind::estimated, "estimated"},
    {Kind::calculating, "calculating"},
    {Kind::charged, "charged"},
    {Kind::paused, "paused"},
    {Kind::unavailable, "unavailable"},
}};

// Linear scan over the five entries of `caseKeys`.
const char* caseKey(Kind kind) {
    for (const auto& [k, key] : caseKeys) {
        if (k == kind) {
            return key;
        }
    }
    return "";
}

} // namespace

// For `estimated`, the duration text is followed by " until full". For example, 90 minutes gives
// `hoursMinutes(90)` plus that suffix. `unavailable` gives no text, and `summarySubtitle` then
// shows plain "Charging".
std::optional<std::string> BatteryChargeTimeState::formattedDescription() const {
    switch (kind_) {
    case Kind::estimated:
        return PowerDurationFormatter::hoursMinutes(minutes_) + BatteryText::untilFull;
    case Kind::calculating:
        return BatteryText::calculating;
    case Kind::charged:
        return BatteryText::fullyCharged;
    case Kind::paused:
        return BatteryText::chargingOnHold;
    case Kind::unavailable:
        return std::nullopt;
    }
    return std::nullopt;
}

// Writes one member named after the case, whose value is an object. Only `estimated` puts data in
// it. For example, `estimated(45)` gives {"estimated":{"minutes":45}} and `paused()` gives
// {"paused":{}}.
Json toJson(const BatteryChargeTimeState& state) {
    Json payload = Json::object();
    if (state.kind() == Kind::estimated) {
        payload["minutes"] = state.minutes();
    }
    Json json = Json::object();
    json[caseKey(state.kind())] = std::move(payload);
    return json;
}

BatteryChargeTimeState batteryChargeTimeStateFromJson(const Json& json) {
    constexpr std::string_view ctx = "BatteryChargeTimeState";
    json::requireObject(json, ctx);
    // Members that name no case are ignored; exactly one case member must remain.
    const Json* payload = nullptr;
    // `payload` and `kind` keep the last match found. They are used only once the count below
    // proves there was exactly one match.
    Kind kind = Kind::unavailable;
    int found = 0;
    for (const auto& [k, key] : caseKeys) {
        auto it = json.find(key);
        if (it != json.end()) {
            payload = &*it;
            kind = k;
            ++found;
        }
    }
    // For example, {"charged":{},"paused":{}} gives a count of 2, and {} gives 0. Both throw.
    if (found != 1) {
        throw DecodingError(BatteryText::invalidCaseKeys);
    }
    // The case's value must be an object even for kinds that carry no data. The error context
    // names the case, for example "BatteryChargeTimeState.paused".
    json::requireObject(*payload, std::string(ctx) + "." + caseKey(kind));
    switch (kind) {
    case Kind::estimated:
        // "minutes" is required only here. Other members of the payload object are ignored.
        return BatteryChargeTimeState::estimated(json::decodeInt64(
            json::requireMember(*payload, "minutes", "BatteryChargeTimeState.estimated"),
            "BatteryChargeTimeState.estimated.minutes"));
    case Kind::calculating:
        return BatteryChargeTimeState::calculating();
    case Kind::charged:
        return BatteryChargeTimeState::charged();
    case Kind::paused:
        return BatteryChargeTimeState::paused();
    // Falls through to the return below the switch.
    case Kind::unavailable:
        break;
    }
    return BatteryChargeTimeState::unavailable();
}

// Any condition other than `normal` maps to "Service Recommended".
std::string_view rawValue(BatteryCondition condition) {
    return condition == BatteryCondition::normal ? "Normal" : "Service Recommended";
}

// Matches exactly, including letter case: "normal" gives no condition, while "Normal" gives
// `normal`.
std::optional<BatteryCondition> batteryConditionFromRaw(std::string_view raw) {
    for (auto condition : {BatteryCondition::normal, BatteryCondition::service}) {
        if (rawValue(condition) == raw) {
            return condition;
        }
    }
    return std::nullopt;
}

std::string_view rawValue(BatteryTintRole role) {
    switch (role) {
    case BatteryTintRole::primary:
        return "primary";
    case BatteryTintRole::secondary:
        return "secondary";
    case BatteryTintRole::positive:
        return "positive";
    case BatteryTintRole::caution:
        return "caution";
    case BatteryTintRole::critical:
        return "critical";
    }
    return {};
}

// Tries each of the five roles against its `rawValue`. A string that matches none gives no role.
std::optional<BatteryTintRole> batteryTintRoleFromRaw(std::string_view raw) {
    for (BatteryTintRole role :
         {BatteryTintRole::primary, BatteryTintRole::secondary, BatteryTintRole::positive,
          BatteryTintRole::caution, BatteryTintRole::critical}) {
        if (rawValue(role) == raw) {
            return role;
        }
    }
    return std::nullopt;
}

// The clamp is done on the 64-bit input before narrowing to int. For example, -5 becomes 0, 130
// becomes 100 and 57 stays 57.
BatteryStateSnapshot::BatteryStateSnapshot(bool present, std::int64_t percent, bool charging,
                                           bool charged, bool connected, bool lowPower,
                                           std::optional<std::int64_t> timeToEmpty,
                                           BatteryChargeTimeState charge)
    : isPresent(present), percentage(static_cast<int>(percent < 0     ? 0
                                                      : percent > 100 ? 100
                                                                      : percent)),
      isCharging(charging), isCharged(charged), isConnectedToPower(connected),
      isLowPowerMode(lowPower), timeToEmptyMinutes(timeToEmpty), chargeTime(charge) {}

// The order of the tests sets the priority. Low Power Mode wins over charging, and charging wins
// over a low level. For example, 15% while charging is positive, 15% in Low Power Mode is caution,
// 20% on battery is critical and 21% is primary.
BatteryTintRole BatteryStateSnapshot::tintRole() const {
    if (!isPresent) {
        return BatteryTintRole::secondary;
    }
    if (isLowPowerMode) {
        return BatteryTintRole::caution;
    }
    if (isCharging) {
        return BatteryTintRole::positive;
    }
    if (percentage <= 20) {
        return BatteryTintRole::critical;
    }
    return BatteryTintRole::primary;
}

// Any charging battery shows the bolt symbol, whatever its level. Otherwise the level picks a
// bucket: 88 is the first value shown as full, 87 shows 75 percent, and 12 shows 0 percent.
std::string BatteryStateSnapshot::symbolName() const {
    if (!isPresent) {
        return "powerplug.fill";
    }
    if (isCharging) {
        return "battery.100percent.bolt";
    }
    if (percentage >= 88) {
        return "battery.100percent";
    }
    if (percentage >= 63) {
        return "battery.75percent";
    }
    if (percentage >= 38) {
        return "battery.50percent";
    }
    if (percentage >= 13) {
        return "battery.25percent";
    }
    return "battery.0percent";
}

// With a battery present, the wattage is ignored. Without one, the wattage is shown only when it
// is finite and above zero, so 0 or NaN gives plain "AC Power".
std::string BatteryStateSnapshot::summaryTitle(std::optional<double> systemWatts) const {
    if (isPresent) {
        return std::string("Battery") + PowerText::separator + std::to_string(percentage) + "%";
    }
    if (systemWatts && std::isfinite(*systemWatts) && *systemWatts > 0) {
        return std::string("AC Power") + PowerText::separator +
               PowerFormatters::watts(*systemWatts);
    }
    return "AC Power";
}

// The first phrase is chosen by priority: charging, then connected but not charging, then a
// time-to-empty estimate, then the generic battery text. Low Power Mode is appended to whichever
// phrase was chosen.
std::string BatteryStateSnapshot::summarySubtitle() const {
    if (!isPresent) {
        return "Connected to external power";
    }
    const std::string sep = PowerText::separator;
    std::string first;
    if (isCharging) {
        if (auto description = chargeTime.formattedDescription()) {
            first = "Charging" + sep + *description;
        } else {
            first = "Charging";
        }
    } else if (isConnectedToPower) {
        // Either the charged flag or a charge-time kind of `charged` is enough to show "Fully
        // charged".
        if (isCharged || chargeTime.kind() == BatteryChargeTimeState::Kind::charged) {
            first = "Connected to power" + sep + BatteryText::fullyCharged;
        } else if (chargeTime.kind() == BatteryChargeTimeState::Kind::paused) {
            first = "Connected to power" + sep + BatteryText::chargingOnHold;
        } else {
            first = "Connected to power";
        }
    } else if (timeToEmptyMinutes && *timeToEmptyMinutes >= 1 && *timeToEmptyMinutes <= 10080) {
        first = "On battery" + sep + PowerDurationFormatter::hoursMinutes(*timeToEmptyMinutes) +
                " remaining";
    } else {
        first = "On battery power";
    }
    if (isLowPowerMode) {
        first += sep + "Low Power Mode";
    }
    return first;
}

// Prefers `maximumCapacityPercent` when it is finite and within 1...100. Otherwise it falls back
// to `healthPercent` within 20...120, rounded with `roundHalfAway` and capped at 100. For example,
// a maximum of 0.5 is rejected, and a health of 104.6 then gives 100.
std::optional<int> BatteryHealthSnapshot::displayMaximumCapacityPercent() const {
    if (maximumCapacityPercent && std::isfinite(*maximumCapacityPercent) &&
        *maximumCapacityPercent >= 1 && *maximumCapacityPercent <= 100) {
        return static_cast<int>(roundHalfAway(*maximumCapacityPercent));
    }
    if (healthPercent && std::isfinite(*healthPercent) && *healthPercent >= 20 &&
        *healthPercent <= 120) {
        int rounded = static_cast<int>(roundHalfAway(*healthPercent));
        return rounded > 100 ? 100 : rounded;
    }
    return std::nullopt;
}

} // namespace ventoral

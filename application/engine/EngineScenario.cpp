/*
 * Turns a JSON scenario document into an EngineScenario, one member at a time. Small helpers each
 * read one optional member. An absent or null member gives none, and a present value goes to the
 * json decoders with its key as context. `list` requires an array of objects and decodes each
 * element. `battery`, `power`, `health` and `app` build the nested snapshots, while `named` maps a
 * string onto an enumeration through a parse function. Members with types of their own are handed
 * to those types' fromJson functions.
 */
#include "application/engine/EngineScenario.h"

#include "core/common/Json.h"

namespace ventoral {
namespace {

using namespace std::string_literals;

// Gives none both when the key is missing and when its value is null, so null in a document means
// the same as leaving the member out. Any other value is decoded with the bare key as context.
template <typename T, typename Decode>
std::optional<T> member(const Json& object, const char* key, Decode decode) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return decode(*it, key);
}

std::optional<double> number(const Json& object, const char* key) {
    return member<double>(object, key, json::decodeDouble);
}

std::optional<bool> flag(const Json& object, const char* key) {
    return member<bool>(object, key, json::decodeBool);
}

std::optional<std::string> text(const Json& object, const char* key) {
    return member<std::string>(object, key, json::decodeString);
}

std::optional<std::int64_t> integer(const Json& object, const char* key) {
    return member<std::int64_t>(object, key, json::decodeInt64);
}

// Unlike `member`, a present value that is not an array throws, naming the key. Each element must
// also be an object before `decode` sees it, so "fans": [1] fails in requireObject with context
// "scenario.fans". An empty array gives an empty vector, not none.
template <typename T, typename Decode>
std::optional<std::vector<T>> list(const Json& object, const char* key, Decode decode) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_array()) {
        throw DecodingError("scenario."s + key + ": not a list");
    }
    std::vector<T> items;
    for (const Json& item : *it) {
        json::requireObject(item, "scenario."s + key);
        items.push_back(decode(item));
    }
    return items;
}

// Five flags and the percentage are required. isLowPowerMode defaults to false and
// timeToEmptyMinutes stays optional.
BatteryStateSnapshot battery(const Json& j) {
    constexpr std::string_view ctx = "scenario.battery";
    json::requireObject(j, ctx);
    const auto required = [&](const char* key) {
        return json::decodeBool(json::requireMember(j, key, ctx), "scenario.battery."s + key);
    };
    // Only an absent chargeTime falls back to unavailable. A chargeTime written as null passes the
    // contains check and goes to batteryChargeTimeStateFromJson.
    auto chargeTime = j.contains("chargeTime") ? batteryChargeTimeStateFromJson(j["chargeTime"])
                                               : BatteryChargeTimeState::unavailable();
    return BatteryStateSnapshot(
        required("isPresent"),
        json::decodeInt64(json::requireMember(j, "percentage", ctx), "scenario.battery.percentage"),
        required("isCharging"), required("isCharged"), required("isConnectedToPower"),
        flag(j, "isLowPowerMode").value_or(false), integer(j, "timeToEmptyMinutes"), chargeTime);
}

// Every reading stays none when absent, and readAt is the caller's `now`, never a value from the
// document.
PowerTelemetrySnapshot power(const Json& j, TimePoint now) {
    json::requireObject(j, "scenario.power");
    PowerTelemetrySnapshot p;
    p.systemWatts = number(j, "systemWatts");
    p.adapterInputWatts = number(j, "adapterInputWatts");
    p.batteryVolts = number(j, "batteryVolts");
    p.batteryAmps = number(j, "batteryAmps");
    p.displayWatts = number(j, "displayWatts");
    p.socPackageWatts = number(j, "socPackageWatts");
    p.usbOutputWatts = number(j, "usbOutputWatts");
    p.adapterRatedWatts = integer(j, "adapterRatedWatts");
    p.chargingPortType = text(j, "chargingPortType");
    // Each port needs channel and watts, while deviceName may be left out. A missing or null
    // usbPorts becomes an empty list rather than none.
    p.usbPorts =
        list<USBPortPower>(j, "usbPorts", [](const Json& port) {
            USBPortPower u;
            u.channel =
                json::decodeInt64(json::requireMember(port, "channel", "scenario.power.usbPorts"),
                                  "scenario.power.usbPorts.channel");
            u.watts =
                json::decodeDouble(json::requireMember(port, "watts", "scenario.power.usbPorts"),
                                   "scenario.power.usbPorts.watts");
            u.deviceName = text(port, "deviceName");
            return u;
        }).value_or(std::vector<USBPortPower>{});
    p.readAt = now;
    return p;
}

BatteryHealthSnapshot health(const Json& j) {
    json::requireObject(j, "scenario.health");
    BatteryHealthSnapshot h;
    h.designCapacityMAh = integer(j, "designCapacityMAh");
    h.maximumCapacityMAh = integer(j, "maximumCapacityMAh");
    h.maximumCapacityPercent = number(j, "maximumCapacityPercent");
    h.healthPercent = number(j, "healthPercent");
    h.cycleCount = integer(j, "cycleCount");
    h.temperatureCelsius = number(j, "temperatureCelsius");
    // A condition that is present must be one batteryConditionFromRaw knows. Otherwise the raw
    // text is quoted in the error.
    if (auto raw = text(j, "condition")) {
        h.condition = batteryConditionFromRaw(*raw);
        if (!h.condition) {
            throw DecodingError("scenario.health.condition: unknown condition \"" + *raw + "\"");
        }
    }
    // A missing uptime reads as 0 seconds rather than none.
    h.uptimeSeconds = number(j, "uptimeSeconds").value_or(0);
    return h;
}

// No requireObject here, because `list` has already checked each element. With only the required
// members, {"name":"Mail","valueText":"12"} gets id "Mail", an empty bundlePath and rawScore 0.
AppEnergyEntry app(const Json& j) {
    constexpr std::string_view ctx = "scenario.apps";
    AppEnergyEntry a;
    a.name = json::decodeString(json::requireMember(j, "name", ctx), "scenario.apps.name");
    a.id = text(j, "id").value_or(a.name);
    a.bundlePath = text(j, "bundlePath").value_or("");
    a.valueText =
        json::decodeString(json::requireMember(j, "valueText", ctx), "scenario.apps.valueText");
    a.rawScore = number(j, "rawScore").value_or(0);
    return a;
}

// Reads object[key] with no missing-or-null check. Every caller calls it only after `contains` has
// found the key. A string that `parse` rejects throws, quoting the raw value.
template <typename E>
E named(const Json& object, const char* key, std::optional<E> (*parse)(std::string_view)) {
    const std::string raw = json::decodeString(object[key], "scenario."s + key);
    if (auto value = parse(raw)) {
        return *value;
    }
    throw DecodingError("scenario."s + key + ": unknown value \"" + raw + "\"");
}

} // namespace

// The document itself must be an object. Each member left out stays none in the result. Members
// decoded by their own fromJson functions are tested with `contains`, so a null there reaches
// those decoders. Numbers, flags and text treat null as absent instead.
EngineScenario parseEngineScenario(std::string_view document, TimePoint now) {
    const Json j = json::parse(document);
    json::requireObject(j, "scenario");
    EngineScenario s;
    s.fans = list<FanInfo>(j, "fans", fanInfoFromJson);
    s.sensors = list<ThermalSensor>(j, "sensors", thermalSensorFromJson);
    s.cpuTemperature = number(j, "cpuTemperature");
    s.gpuTemperature = number(j, "gpuTemperature");
    s.aneTemperature = number(j, "aneTemperature");
    if (j.contains("battery")) {
        s.battery = battery(j["battery"]);
    }
    if (j.contains("power")) {
        s.power = power(j["power"], now);
    }
    if (j.contains("health")) {
        s.health = health(j["health"]);
    }
    s.apps = list<AppEnergyEntry>(j, "apps", app);
    // Points are kept as raw Json, each already checked to be an object. They are dated backwards
    // from `now` one second apart: three points at time T get T-2s, T-1s and T.
    if (auto points = list<Json>(j, "history", [](const Json& p) { return p; })) {
        std::vector<PowerHistoryPoint> history;
        const auto count = static_cast<std::int64_t>(points->size());
        for (std::int64_t i = 0; i < count; ++i) {
            const Json& p = (*points)[static_cast<std::size_t>(i)];
            // Missing watt readings become 0. Each point gets a fresh random Uuid, so parsing the
            // same document twice gives different ids.
            history.emplace_back(
                Uuid::random(), now - std::chrono::seconds(count - 1 - i),
                number(p, "inputWatts").value_or(0), number(p, "systemWatts").value_or(0),
                number(p, "batteryWatts").value_or(0), number(p, "displayWatts").value_or(0));
        }
        s.history = std::move(history);
    }
    if (j.contains("menuBarSettings")) {
        s.menuBarSettings = menuBarDisplaySettingsFromJson(j["menuBarSettings"]);
    }
    if (j.contains("selection")) {
        s.selection = activePresetSelectionFromJson(j["selection"]);
    }
    if (j.contains("customPresets")) {
        s.customPresets = customCurvePresetsFromJson(j["customPresets"]);
    }
    if (j.contains("fanPresets")) {
        s.fanPresets = fanAssignmentsFromJson(j["fanPresets"]);
    }
    if (j.contains("manualRPM")) {
        s.manualRPM = manualRPMFromJson(j["manualRPM"]);
    }
    if (j.contains("selectedDashboardSection")) {
        s.selectedDashboardSection =
            named<DashboardSection>(j, "selectedDashboardSection", dashboardSectionFromRaw);
    }
    if (j.contains("privilegeStatus")) {
        s.privilegeStatus =
            named<PrivilegedWriteMode>(j, "privilegeStatus", privilegedWriteModeFromRaw);
    }
    s.isSimulatedMode = flag(j, "isSimulatedMode");
    s.isSafetyTripped = flag(j, "isSafetyTripped");
    s.isLinkedManualControl = flag(j, "isLinkedManualControl");
    s.isTogglingLowPowerMode = flag(j, "isTogglingLowPowerMode");
    s.isAuthorizing = flag(j, "isAuthorizing");
    s.isPopoverShowingBatteryDetails = flag(j, "isPopoverShowingBatteryDetails");
    s.fansLeftToSystemDefault = flag(j, "fansLeftToSystemDefault");
    if (j.contains("systemPolicy")) {
        s.systemPolicy = policyStatusFromJson(j["systemPolicy"]);
    }
    if (j.contains("temperatureAlerts")) {
        s.temperatureAlerts = temperatureThresholdsFromJson(j["temperatureAlerts"]);
    }
    if (auto count = integer(j, "hardwareFanCount")) {
        s.hardwareFanCount = static_cast<int>(*count);
    }
    s.safetyMessage = text(j, "safetyMessage");
    s.lastErrorMessage = text(j, "lastErrorMessage");
    return s;
}

} // namespace ventoral

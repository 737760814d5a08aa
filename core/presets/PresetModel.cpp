/*
 * Maps built-in presets and sensor bindings to their stored names, subtitles and icons through
 * tables indexed by enum value, and turns a custom curve's control points into a fan percentage by
 * linear interpolation between neighbouring points. The rest converts control points, custom
 * presets and the active selection to and from JSON. Decoding throws DecodingError for any missing
 * member, wrong type or unknown name, so one bad entry fails the whole document. Out-of-range
 * point values are clamped, while out-of-range hysteresis and ramp limits are refused.
 */
#include "core/presets/PresetModel.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace ventoral {
namespace {

// One row per built-in preset type; row() finds it by the enum's numeric value rather than by
// searching.
struct BuiltinRow {
    BuiltinPresetType type;
    const char* raw;
    const char* subtitle;
    const char* icon;
};

// Rows must stay in BuiltinPresetType declaration order, because row() indexes this array by the
// enumerator's value. Renaming a raw string stops earlier stored selections from decoding, since
// lookup matches the exact text.
constexpr BuiltinRow builtinRows[] = {
    {BuiltinPresetType::automatic, "Auto (System)", "Apple Native SMC Thermal Control",
     "apple.logo"},
    {BuiltinPresetType::silent, "Silent", "Quiet fan profile up to 85\u00B0C", "leaf.fill"},
    {BuiltinPresetType::balanced, "Balanced", "Linear ramp 45\u00B0C\u201380\u00B0C",
     "gauge.with.dots.needle.50percent"},
    {BuiltinPresetType::turbo, "Turbo", "Aggressive cooling ramp to 85% at 65\u00B0C", "bolt.fill"},
    {BuiltinPresetType::max, "Max (Full Blast)", "100% Duty cycle (Hardware Max)", "wind"},
};

// The argument must be one of the five declared enumerators; the cast value is used directly as
// the array index.
const BuiltinRow& row(BuiltinPresetType type) {
    return builtinRows[static_cast<std::size_t>(type)];
}

struct BindingRow {
    TargetSensorBinding binding;
    const char* raw;
    const char* icon;
};

// Rows must stay in TargetSensorBinding declaration order for the same indexing reason as
// builtinRows.
constexpr BindingRow bindingRows[] = {
    {TargetSensorBinding::cpuAverage, "CPU Average", "cpu"},
    {TargetSensorBinding::gpuPeak, "GPU Peak", "display"},
    {TargetSensorBinding::ane, "Neural Engine (ANE)", "brain"},
};

const BindingRow& row(TargetSensorBinding binding) {
    return bindingRows[static_cast<std::size_t>(binding)];
}

// A non-finite value becomes the fallback, then the result is clamped to [low, high]. For example,
// (NaN, 45, 20, 105) gives 45, (130, 45, 20, 105) gives 105, and (-5, 50, 0, 100) gives 0.
double repaired(double value, double fallback, double low, double high) {
    double v = std::isfinite(value) ? value : fallback;
    if (v > high) {
        v = high;
    }
    return v < low ? low : v;
}

// Text that is not a UUID throws, with the offending text quoted after the context.
Uuid decodeUuid(const Json& value, std::string_view context) {
    auto text = json::decodeString(value, context);
    auto id = Uuid::parse(text);
    if (!id) {
        throw DecodingError(std::string(context) + ": invalid UUID \"" + text + "\"");
    }
    return *id;
}

// The wrapper key names of a stored selection; the decoder requires exactly one of them in the
// object.
constexpr std::pair<ActivePresetSelection::Kind, const char*> selectionKeys[] = {
    {ActivePresetSelection::Kind::builtin, "builtin"},
    {ActivePresetSelection::Kind::custom, "custom"},
    {ActivePresetSelection::Kind::manualFixed, "manualFixed"},
};

} // namespace

std::string_view rawValue(BuiltinPresetType type) {
    return row(type).raw;
}
std::string_view subtitle(BuiltinPresetType type) {
    return row(type).subtitle;
}
std::string_view iconName(BuiltinPresetType type) {
    return row(type).icon;
}

// Linear scan with an exact, case-sensitive match; unknown text yields nullopt, which the decoders
// turn into a DecodingError.
std::optional<BuiltinPresetType> builtinPresetTypeFromRaw(std::string_view raw) {
    for (const auto& r : builtinRows) {
        if (raw == r.raw) {
            return r.type;
        }
    }
    return std::nullopt;
}

std::string_view rawValue(TargetSensorBinding binding) {
    return row(binding).raw;
}
std::string_view iconName(TargetSensorBinding binding) {
    return row(binding).icon;
}

std::optional<TargetSensorBinding> targetSensorBindingFromRaw(std::string_view raw) {
    for (const auto& r : bindingRows) {
        if (raw == r.raw) {
            return r.binding;
        }
    }
    return std::nullopt;
}

// Every enumerator returns from inside the switch. The return after it only handles a value
// outside the declared ones, which falls back to the CPU reading.
double temperature(TargetSensorBinding binding, const TelemetrySnapshot& snapshot) {
    switch (binding) {
    case TargetSensorBinding::cpuAverage:
        return snapshot.cpuTemperature();
    case TargetSensorBinding::gpuPeak:
        return snapshot.gpuTemperature();
    case TargetSensorBinding::ane:
        return snapshot.aneTemperature();
    }
    return snapshot.cpuTemperature();
}

// Temperature is repaired with fallback 45 and clamped to 20–105; percentage with fallback 50 and
// clamped to 0–100.
CurveControlPoint::CurveControlPoint(Uuid pointId, double celsius, double percent)
    : id(pointId), temperature(repaired(celsius, 45.0, 20.0, 105.0)),
      rpmPercentage(repaired(percent, 50.0, 0.0, 100.0)) {}

// Stable, so points with equal temperatures keep their relative order, and that order decides
// which of them interpolation meets first.
void sortByTemperature(std::vector<CurveControlPoint>& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.temperature < b.temperature; });
}

CustomCurvePreset::CustomCurvePreset(Uuid presetId, std::string presetName,
                                     TargetSensorBinding binding,
                                     std::vector<CurveControlPoint> points, bool linked)
    : id(presetId), name(std::move(presetName)), sensorBinding(binding),
      controlPoints(std::move(points)), isLinked(linked) {
    sortByTemperature(controlPoints);
}

// Empty curves and non-finite temperatures give 0. It sorts a copy because controlPoints is public
// and decoding keeps stored order, so the list may be unsorted. Example: points (40 °C, 20%) and
// (60 °C, 60%) at 50 °C give 20 + 10/20 × 40 = 40; at 30 °C they give 20, and at 70 °C they give
// 60.
double CustomCurvePreset::targetPercentage(double t) const {
    if (controlPoints.empty() || !std::isfinite(t)) {
        return 0;
    }
    auto points = controlPoints;
    sortByTemperature(points);
    // Preset to the last point's value, which is the answer whenever t is at or above the highest
    // temperature.
    double result = points.back().rpmPercentage;
    if (t <= points.front().temperature) {
        result = points.front().rpmPercentage;
    } else if (t < points.back().temperature) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[i + 1];
            // The first segment containing t wins. When two points share a temperature (gap of
            // 0.001 or less), the earlier point's percentage is used instead of dividing by the
            // tiny gap.
            if (a.temperature <= t && t <= b.temperature) {
                double gap = b.temperature - a.temperature;
                result = gap > 0.001 ? a.rpmPercentage + (t - a.temperature) / gap *
                                                             (b.rpmPercentage - a.rpmPercentage)
                                     : a.rpmPercentage;
                break;
            }
        }
    }
    // Clamps again because the public fields may have been set outside [0, 100] after
    // construction.
    if (result > 100) {
        result = 100;
    }
    return result < 0 ? 0 : result;
}

// A custom selection gets only the generic title here; presetTitle swaps in the curve's name when
// the list is at hand.
std::string ActivePresetSelection::title() const {
    switch (kind_) {
    case Kind::builtin:
        return std::string(rawValue(builtin_));
    case Kind::custom:
        return PresetText::customCurveTitle;
    case Kind::manualFixed:
        return PresetText::manualTitle;
    }
    return {};
}

// Compares only the field that matters for the kind. Two manualFixed selections are always equal,
// and the placeholder builtin_ carried by custom and manualFixed selections is ignored.
bool operator==(const ActivePresetSelection& a, const ActivePresetSelection& b) {
    if (a.kind_ != b.kind_) {
        return false;
    }
    switch (a.kind_) {
    case ActivePresetSelection::Kind::builtin:
        return a.builtin_ == b.builtin_;
    case ActivePresetSelection::Kind::custom:
        return a.custom_ == b.custom_;
    case ActivePresetSelection::Kind::manualFixed:
        return true;
    }
    return false;
}

// An unknown custom id falls through to the generic custom-curve title.
std::string presetTitle(const ActivePresetSelection& selection,
                        const std::vector<CustomCurvePreset>& presets) {
    if (selection.kind() == ActivePresetSelection::Kind::custom) {
        for (const auto& preset : presets) {
            if (preset.id == selection.customId()) {
                return preset.name;
            }
        }
    }
    return selection.title();
}

Json toJson(const CurveControlPoint& point) {
    Json json = Json::object();
    json["id"] = point.id.string();
    json["temperature"] = json::encodeDouble(point.temperature, "CurveControlPoint.temperature");
    json["rpmPercentage"] =
        json::encodeDouble(point.rpmPercentage, "CurveControlPoint.rpmPercentage");
    return json;
}

Json toJson(const CustomCurvePreset& preset) {
    Json points = Json::array();
    for (const auto& point : preset.controlPoints) {
        points.push_back(toJson(point));
    }
    Json json = Json::object();
    json["id"] = preset.id.string();
    json["name"] = preset.name;
    json["sensorBinding"] = std::string(rawValue(preset.sensorBinding));
    json["controlPoints"] = std::move(points);
    json["isLinked"] = preset.isLinked;
    // Written only where set, so a curve without them is stored as it always was.
    if (preset.source.followsChannels()) {
        Json channels = Json::array();
        for (const auto& channel : preset.source.channels) {
            channels.push_back(toJson(channel));
        }
        json["sensorChannels"] = std::move(channels);
        json["sensorMix"] = std::string(rawValue(preset.source.mix));
    }
    // Each limit is written only when nonzero. The decoder leaves an absent limit at its default
    // of 0, so a round trip restores the same value.
    const std::pair<const char*, double> limits[] = {
        {"hysteresis", preset.hysteresis},
        {"rampUpPercentPerSecond", preset.rampUp},
        {"rampDownPercentPerSecond", preset.rampDown},
    };
    for (const auto& [key, value] : limits) {
        if (value != 0) {
            json[key] = json::encodeDouble(value, std::string("CustomCurvePreset.") + key);
        }
    }
    return json;
}

// Produces a single-key object such as {"builtin":{"_0":"Silent"}} or {"custom":{"_0":id}}; a
// manualFixed selection becomes {"manualFixed":{}}.
Json toJson(const ActivePresetSelection& selection) {
    Json payload = Json::object();
    const char* key = "manualFixed";
    if (selection.kind() == ActivePresetSelection::Kind::builtin) {
        key = "builtin";
        payload["_0"] = std::string(rawValue(selection.builtinType()));
    } else if (selection.kind() == ActivePresetSelection::Kind::custom) {
        key = "custom";
        payload["_0"] = selection.customId().string();
    }
    Json json = Json::object();
    json[key] = std::move(payload);
    return json;
}

// Values pass through the constructor, so a stored temperature of 120 loads as 105 instead of
// failing.
CurveControlPoint curveControlPointFromJson(const Json& json) {
    constexpr std::string_view ctx = "CurveControlPoint";
    return CurveControlPoint(
        decodeUuid(json::requireMember(json, "id", ctx), "CurveControlPoint.id"),
        json::decodeDouble(json::requireMember(json, "temperature", ctx),
                           "CurveControlPoint.temperature"),
        json::decodeDouble(json::requireMember(json, "rpmPercentage", ctx),
                           "CurveControlPoint.rpmPercentage"));
}

// id, name, sensorBinding, controlPoints and isLinked are required; the channel, mix and limit
// members are optional.
CustomCurvePreset customCurvePresetFromJson(const Json& json) {
    constexpr std::string_view ctx = "CustomCurvePreset";
    auto id = decodeUuid(json::requireMember(json, "id", ctx), "CustomCurvePreset.id");
    auto name =
        json::decodeString(json::requireMember(json, "name", ctx), "CustomCurvePreset.name");
    auto bindingText = json::decodeString(json::requireMember(json, "sensorBinding", ctx),
                                          "CustomCurvePreset.sensorBinding");
    auto binding = targetSensorBindingFromRaw(bindingText);
    if (!binding) {
        throw DecodingError("CustomCurvePreset.sensorBinding: unknown sensor binding \"" +
                            bindingText + "\"");
    }
    const Json& pointsJson = json::requireMember(json, "controlPoints", ctx);
    if (!pointsJson.is_array()) {
        throw DecodingError("CustomCurvePreset.controlPoints: expected an array");
    }
    std::vector<CurveControlPoint> points;
    points.reserve(pointsJson.size());
    for (const auto& point : pointsJson) {
        points.push_back(curveControlPointFromJson(point));
    }
    bool linked =
        json::decodeBool(json::requireMember(json, "isLinked", ctx), "CustomCurvePreset.isLinked");
    // Builds with no points and assigns them afterwards to skip the constructor's sort;
    // targetPercentage sorts its own copy, so evaluation is unaffected.
    CustomCurvePreset preset(id, std::move(name), *binding, {}, linked);
    preset.controlPoints = std::move(points);
    // Without sensorChannels or sensorMix the preset keeps a default CurveSource; each member
    // present must decode fully or the whole preset is refused.
    if (auto channels = json.find("sensorChannels"); channels != json.end()) {
        if (!channels->is_array()) {
            throw DecodingError("CustomCurvePreset.sensorChannels: expected an array");
        }
        for (const auto& channel : *channels) {
            preset.source.channels.push_back(curveChannelFromJson(channel));
        }
    }
    if (auto mix = json.find("sensorMix"); mix != json.end()) {
        auto text = json::decodeString(*mix, "CustomCurvePreset.sensorMix");
        auto decoded = sensorMixFromRaw(text);
        if (!decoded) {
            throw DecodingError("CustomCurvePreset.sensorMix: unknown mix \"" + text + "\"");
        }
        preset.source.mix = *decoded;
    }
    const std::tuple<const char*, double*, double> limits[] = {
        {"hysteresis", &preset.hysteresis, CurveLimits::maxHysteresis},
        {"rampUpPercentPerSecond", &preset.rampUp, CurveLimits::maxRampPerSecond},
        {"rampDownPercentPerSecond", &preset.rampDown, CurveLimits::maxRampPerSecond},
    };
    // Unlike control points, limits are refused rather than clamped: a hysteresis of 25 exceeds 20
    // and throws. The message prints the bound truncated to an int.
    for (const auto& [key, field, most] : limits) {
        if (auto member = json.find(key); member != json.end()) {
            const std::string context = std::string("CustomCurvePreset.") + key;
            const double value = json::decodeDouble(*member, context);
            if (!std::isfinite(value) || value < 0 || value > most) {
                throw DecodingError(context + ": " + std::to_string(value) + " is outside 0 to " +
                                    std::to_string(static_cast<int>(most)));
            }
            *field = value;
        }
    }
    return preset;
}

// A single undecodable preset throws for the whole list; no partial list is returned.
std::vector<CustomCurvePreset> customCurvePresetsFromJson(const Json& json) {
    if (!json.is_array()) {
        throw DecodingError("custom presets: expected an array");
    }
    std::vector<CustomCurvePreset> presets;
    presets.reserve(json.size());
    for (const auto& preset : json) {
        presets.push_back(customCurvePresetFromJson(preset));
    }
    return presets;
}

// Only the three known keys are counted, so any other members are ignored. Zero known keys or more
// than one throws.
ActivePresetSelection activePresetSelectionFromJson(const Json& json) {
    constexpr std::string_view ctx = "ActivePresetSelection";
    json::requireObject(json, ctx);
    const Json* payload = nullptr;
    auto kind = ActivePresetSelection::Kind::manualFixed;
    int found = 0;
    for (const auto& [k, key] : selectionKeys) {
        if (auto it = json.find(key); it != json.end()) {
            payload = &*it;
            kind = k;
            ++found;
        }
    }
    if (found != 1) {
        throw DecodingError(PresetText::invalidCaseKeys);
    }
    // Even a manualFixed payload must be an object, although its contents are never read.
    json::requireObject(*payload, ctx);
    switch (kind) {
    case ActivePresetSelection::Kind::builtin: {
        auto raw = json::decodeString(json::requireMember(*payload, "_0", ctx),
                                      "ActivePresetSelection.builtin._0");
        auto type = builtinPresetTypeFromRaw(raw);
        if (!type) {
            throw DecodingError("ActivePresetSelection.builtin._0: unknown preset \"" + raw + "\"");
        }
        return ActivePresetSelection::builtin(*type);
    }
    case ActivePresetSelection::Kind::custom:
        return ActivePresetSelection::custom(decodeUuid(json::requireMember(*payload, "_0", ctx),
                                                        "ActivePresetSelection.custom._0"));
    case ActivePresetSelection::Kind::manualFixed:
        break;
    }
    return ActivePresetSelection::manualFixed();
}

} // namespace ventoral

/*
 * Holds the user's custom curves, active selection, per-fan assignments, manual speeds, menu bar
 * settings and temperature alerts. All of them are loaded from the defaults store at construction
 * and written back whenever a change differs from what is held. The free function `evaluateTarget`
 * turns a selection, the presets and the telemetry into a target speed and mode for one fan. Each
 * public member takes `lock_`. `loadDocument`, `knowsPreset` and the `...Internal` writers touch
 * the same state and are called only with the lock already held. Documents that fail to load are
 * recorded as messages until `takeLoadProblems` collects them.
 */
#include "core/presets/FanPresetManager.h"

#include "core/smc/SMCProtocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ventoral {
namespace {

// What stays the same in every document problem told to the user.
std::string loadProblem(const char* what, const std::string& reason,
                        const std::optional<std::string>& keptAs) {
    // For example, with `what` "manual fan speeds", a reason R and `keptAs` X, the text is: "Your
    // saved manual fan speeds could not be used (R). The file was kept as X; the defaults are used
    // instead."
    std::string text = std::string("Your saved ") + what + " could not be used (" + reason + ")";
    if (keptAs) {
        return text + ". The file was kept as " + *keptAs + "; the defaults are used instead.";
    }
    return text + " and could not be moved aside; it is left untouched.";
}

// `from_chars` does not accept a leading '+', so one is stripped first. "+-3" is refused outright,
// because what remains would otherwise parse as -3. Examples: "+7" gives 7, "-7" gives -7, and
// "7a", "" and "+" give nothing.
std::optional<std::int64_t> parseFanId(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// A speed the document could not be read back with is refused, not stored.
bool isStorable(const FanAssignment& assignment) {
    // Non-manual selections are always storable. A manual one needs a finite speed that is not
    // negative, which is the same test `fanAssignmentsFromJson` applies when reading.
    return assignment.selection.kind() != ActivePresetSelection::Kind::manualFixed ||
           (std::isfinite(assignment.manualRPM) && assignment.manualRPM >= 0);
}

// Drops NaN and infinite speeds. Negative speeds are kept.
ManualRPMMap finiteOnly(const ManualRPMMap& rpm) {
    ManualRPMMap kept;
    for (const auto& [id, speed] : rpm) {
        if (std::isfinite(speed)) {
            kept.emplace(id, speed);
        }
    }
    return kept;
}

// Each call draws new random UUIDs for the preset and every point, so two calls give presets with
// different ids.
CustomCurvePreset seeded(const char* name, TargetSensorBinding binding,
                         std::initializer_list<std::pair<double, double>> points) {
    std::vector<CurveControlPoint> controlPoints;
    for (auto [temperature, percent] : points) {
        controlPoints.emplace_back(Uuid::random(), temperature, percent);
    }
    return CustomCurvePreset(Uuid::random(), name, binding, std::move(controlPoints), true);
}

} // namespace

// Linear between the fan's limits: fraction 0 gives min and 1 gives max. For example, min 1200,
// max 6000 and fraction 0.5 give 3600. The fraction is not clamped here; callers keep it in range.
float speedAt(const FanInfo& fan, double fraction) {
    float span = fan.maxRPM - fan.minRPM;
    return fan.minRPM + span * static_cast<float>(fraction);
}

// The two curves used when no stored presets can be loaded. Each pair is (temperature, percent).
std::vector<CustomCurvePreset> seededPresets() {
    return {
        seeded("Gaming Performance", TargetSensorBinding::gpuPeak,
               {{45, 25}, {65, 60}, {78, 85}, {88, 100}}),
        seeded("Studio Recording", TargetSensorBinding::cpuAverage,
               {{40, 0}, {65, 20}, {80, 50}, {92, 100}}),
    };
}

// Member names are the fan ids written in decimal, which `manualRPMFromJson` parses back with
// `parseFanId`.
Json manualRPMToJson(const ManualRPMMap& rpm) {
    Json json = Json::object();
    for (const auto& [id, speed] : rpm) {
        json[std::to_string(id)] = json::encodeFloat(speed, "manual RPM");
    }
    return json;
}

ManualRPMMap manualRPMFromJson(const Json& json) {
    json::requireObject(json, "manual RPM");
    ManualRPMMap rpm;
    for (const auto& [key, value] : json.items()) {
        auto id = parseFanId(key);
        if (!id) {
            throw DecodingError("manual RPM: fan id \"" + key + "\" is not a decimal integer");
        }
        // The value is decoded before the index check, so a bad value throws even for a fan that
        // would be skipped.
        const float speed = json::decodeFloat(value, "manual RPM." + key);
        // The controller addresses sixteen fans; entries for others are never used.
        if (isFanIndex(*id)) {
            rpm[*id] = speed;
        }
    }
    return rpm;
}

// A preset without channels reads its summary binding and reports nothing missing.
SourceReading curveInput(const CustomCurvePreset& preset, const TelemetrySnapshot& snapshot) {
    if (!preset.source.followsChannels()) {
        return {temperature(preset.sensorBinding, snapshot), {}};
    }
    return readSource(preset.source, snapshot.sensors);
}

TargetEvaluation evaluateTarget(const FanInfo& fan, const TelemetrySnapshot& snapshot,
                                std::optional<float> fixedManualTarget,
                                const ActivePresetSelection& selection,
                                const std::vector<CustomCurvePreset>& presets,
                                const ManualRPMMap& savedManualRPM) {
    const float min = fan.minRPM;
    const float max = fan.maxRPM;
    // Returned when the fan should be given back to automatic control, with min as the nominal
    // target.
    const TargetEvaluation handBack{min, FanMode::automatic};

    switch (selection.kind()) {
    case ActivePresetSelection::Kind::builtin: {
        const double t = snapshot.cpuTemperature();
        switch (selection.builtinType()) {
        case BuiltinPresetType::automatic:
            return handBack;
        case BuiltinPresetType::silent:
            // Written as a negation so that NaN also takes this branch. For example, 70 gives min
            // + 300, capped at max, and 92.5 gives fraction 0.5.
            if (!(t >= 85)) {
                return {std::min(min + 300, max), FanMode::manual};
            }
            return {speedAt(fan, std::min((t - 85) / 15, 1.0)), FanMode::manual};
        case BuiltinPresetType::balanced:
            if (t <= 45) {
                return {min, FanMode::manual};
            }
            // For example, 62.5 gives (17.5 / 35) * 0.8 = 0.4, and 80 or more gives 0.8. NaN fails
            // both tests and also gets 0.8.
            return {speedAt(fan, t < 80 ? (t - 45) / 35 * 0.8 : 0.8), FanMode::manual};
        case BuiltinPresetType::turbo:
            if (t <= 40) {
                return {speedAt(fan, 0.3), FanMode::manual};
            }
            // For example, 52.5 gives 12.5 / 25 * 0.55 + 0.3 = 0.575, 75 gives 0.925, and 85 or
            // more gives full speed.
            if (t < 65) {
                return {speedAt(fan, (t - 40) / 25 * 0.55 + 0.3), FanMode::manual};
            }
            // A temperature that is not a number counts as hot.
            return {speedAt(fan, (t < 85 ? (t - 65) / 20 : 1.0) * 0.15 + 0.85), FanMode::manual};
        case BuiltinPresetType::max:
            return {max, FanMode::manual};
        }
        return handBack;
    }
    case ActivePresetSelection::Kind::custom: {
        auto it = std::find_if(presets.begin(), presets.end(),
                               [&](const auto& p) { return p.id == selection.customId(); });
        // A selection naming a deleted preset hands the fan back rather than guessing a speed.
        if (it == presets.end()) {
            return handBack;
        }
        const SourceReading input = curveInput(*it, snapshot);
        // When no channel reads, the fan runs at max.
        if (!input.temperature) {
            return {max, FanMode::manual};
        }
        // `targetPercentage` is on a 0...100 scale, so it is divided to get the fraction `speedAt`
        // expects.
        return {speedAt(fan, it->targetPercentage(*input.temperature) / 100), FanMode::manual};
    }
    case ActivePresetSelection::Kind::manualFixed:
        break;
    }

    // An explicit target wins over the saved per-fan speed. A non-finite result from either falls
    // through to the fan's current target.
    std::optional<float> wanted = fixedManualTarget;
    if (!wanted) {
        if (auto it = savedManualRPM.find(fan.id); it != savedManualRPM.end()) {
            wanted = it->second;
        }
    }
    if (wanted && std::isfinite(*wanted)) {
        return {clampSpeed(*wanted, min, max), FanMode::manual};
    }
    // A fan whose own target is unreadable is held at its minimum rather than sent NaN.
    float current = std::isfinite(fan.targetRPM) ? fan.targetRPM : min;
    return {clampSpeed(current, min, max), FanMode::manual};
}

// Loads every document here, so load problems are already queued when construction returns.
FanPresetManager::FanPresetManager(std::shared_ptr<DefaultsStore> userDefaults)
    : userDefaults_(std::move(userDefaults)) {
    loadPresets();
}

// Each getter returns a copy taken under the lock.
std::vector<CustomCurvePreset> FanPresetManager::customPresets() const {
    std::lock_guard guard(lock_);
    return customPresets_;
}

ActivePresetSelection FanPresetManager::activeSelection() const {
    std::lock_guard guard(lock_);
    return activeSelection_;
}

ManualRPMMap FanPresetManager::savedManualRPM() const {
    std::lock_guard guard(lock_);
    return savedManualRPM_;
}

MenuBarDisplaySettings FanPresetManager::menuBarSettings() const {
    std::lock_guard guard(lock_);
    return menuBarSettings_;
}

FanAssignments FanPresetManager::fanAssignments() const {
    std::lock_guard guard(lock_);
    return fanAssignments_;
}

std::vector<TemperatureThreshold> FanPresetManager::temperatureThresholds() const {
    std::lock_guard guard(lock_);
    return temperatureThresholds_;
}

// All or nothing: if any threshold has a problem, the whole list is dropped without a write and
// the current thresholds are kept.
void FanPresetManager::saveTemperatureThresholds(
    const std::vector<TemperatureThreshold>& thresholds) {
    std::lock_guard guard(lock_);
    if (std::any_of(thresholds.begin(), thresholds.end(),
                    [](const auto& t) { return thresholdProblem(t).has_value(); })) {
        return;
    }
    temperatureThresholds_ = thresholds;
    writeDocument(temperatureAlertsKey, [this] { return toJson(temperatureThresholds_); });
}

template <typename Decode>
auto FanPresetManager::loadDocument(const char* key, const char* what, Decode decode,
                                    bool& keptInPlace)
    -> std::optional<decltype(decode(std::declval<const Json&>()))> {
    // Reset first, so that a flag left by an earlier document cannot leak into this result.
    keptInPlace = false;
    StoredValue stored = userDefaults_->read(key);
    // A missing document is not a problem: the caller uses its default and nothing is recorded.
    if (stored.state == StoredValue::State::absent) {
        return std::nullopt;
    }
    std::string reason = stored.reason;
    // A state other than present or absent skips decoding and keeps the store's own reason.
    if (stored.state == StoredValue::State::present) {
        try {
            return decode(json::parse(stored.bytes));
        } catch (const DecodingError& error) {
            reason = error.what();
        } catch (const Json::exception& error) {
            reason = error.what();
        }
    }
    // `keptInPlace` ends up true only when the store could not move the document aside. Callers
    // then avoid writing over it.
    auto keptAs = userDefaults_->setAside(key);
    keptInPlace = !keptAs;
    loadProblems_.push_back(loadProblem(what, reason, keptAs));
    return std::nullopt;
}

// Built-in and manual selections are always known. A custom one is known only if its id is among
// `customPresets_`, so this must run after the presets are loaded.
bool FanPresetManager::knowsPreset(const FanAssignment& assignment) const {
    const ActivePresetSelection& selection = assignment.selection;
    return selection.kind() != ActivePresetSelection::Kind::custom ||
           std::any_of(customPresets_.begin(), customPresets_.end(),
                       [&](const auto& p) { return p.id == selection.customId(); });
}

void FanPresetManager::loadPresets() {
    std::lock_guard guard(lock_);
    bool keptInPlace = false;

    // Presets load first because the assignments and the selection below are checked against them.
    if (auto presets = loadDocument(userDefaultsKey, "custom presets", customCurvePresetsFromJson,
                                    keptInPlace)) {
        customPresets_ = std::move(*presets);
    } else {
        customPresets_ = seededPresets();
        // The seeded presets are written back unless the bad document is still in place, so an
        // unreadable file is never overwritten.
        if (!keptInPlace) {
            saveCustomPresetsInternal();
        }
    }

    auto rpm = loadDocument(manualRPMKey, "manual fan speeds", manualRPMFromJson, keptInPlace);
    // A load failure leaves no saved speeds. A loaded map still loses its non-finite entries.
    savedManualRPM_ = rpm ? finiteOnly(*rpm) : ManualRPMMap{};

    auto settings = loadDocument(menuBarDisplayKey, "menu bar settings",
                                 menuBarDisplaySettingsFromJson, keptInPlace);
    menuBarSettings_ = settings ? settings->sanitized() : MenuBarDisplaySettings{};

    auto assignments =
        loadDocument(fanPresetsKey, "fan presets", fanAssignmentsFromJson, keptInPlace);
    fanAssignments_ = assignments ? std::move(*assignments) : FanAssignments{};
    // As for the selection: a fan whose curve is gone follows the active selection again.
    std::erase_if(fanAssignments_, [&](const auto& entry) { return !knowsPreset(entry.second); });

    auto thresholds = loadDocument(temperatureAlertsKey, "temperature alerts",
                                   temperatureThresholdsFromJson, keptInPlace);
    temperatureThresholds_ =
        thresholds ? std::move(*thresholds) : std::vector<TemperatureThreshold>{};

    auto selection = loadDocument(activePresetKey, "preset selection",
                                  activePresetSelectionFromJson, keptInPlace);
    // Automatic is the default. A stored custom selection whose preset no longer exists keeps this
    // default.
    activeSelection_ = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
    if (selection && knowsPreset(FanAssignment{*selection, 0})) {
        activeSelection_ = *selection;
    }
}

// Each problem is returned once. The list is empty afterwards.
std::vector<std::string> FanPresetManager::takeLoadProblems() {
    std::lock_guard guard(lock_);
    return std::exchange(loadProblems_, {});
}

void FanPresetManager::savePreset(CustomCurvePreset preset) {
    std::lock_guard guard(lock_);
    // Points are sorted before storing. A preset whose id already exists replaces that entry in
    // place; otherwise it is appended.
    sortByTemperature(preset.controlPoints);
    auto it = std::find_if(customPresets_.begin(), customPresets_.end(),
                           [&](const auto& p) { return p.id == preset.id; });
    if (it != customPresets_.end()) {
        *it = std::move(preset);
    } else {
        customPresets_.push_back(std::move(preset));
    }
    saveCustomPresetsInternal();
}

// The preset list is always rewritten, even when no preset had this id. The selection and the
// assignments are reset and written only if they referred to it.
void FanPresetManager::deletePreset(const Uuid& id) {
    std::lock_guard guard(lock_);
    std::erase_if(customPresets_, [&](const auto& p) { return p.id == id; });
    saveCustomPresetsInternal();
    if (activeSelection_ == ActivePresetSelection::custom(id)) {
        activeSelection_ = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
        saveActiveSelectionInternal();
    }
    if (std::erase_if(fanAssignments_, [&](const auto& entry) {
            return entry.second.selection == ActivePresetSelection::custom(id);
        }) > 0) {
        saveFanAssignmentsInternal();
    }
}

void FanPresetManager::saveFanAssignments(const FanAssignments& assignments) {
    std::lock_guard guard(lock_);
    FanAssignments kept;
    // Unstorable entries are dropped one by one, unlike `setFanAssignment`, which refuses the
    // whole call.
    for (const auto& [key, assignment] : assignments) {
        if (isStorable(assignment)) {
            kept.emplace(key, assignment);
        }
    }
    // No write happens when the filtered map equals what is held.
    if (kept == fanAssignments_) {
        return;
    }
    fanAssignments_ = std::move(kept);
    saveFanAssignmentsInternal();
}

void FanPresetManager::setFanAssignment(const std::string& key,
                                        const std::optional<FanAssignment>& assignment) {
    std::lock_guard guard(lock_);
    FanAssignments next = fanAssignments_;
    if (assignment && !isStorable(*assignment)) {
        return;
    }
    // No value removes the fan's entry, and the fan then follows the active selection.
    if (assignment) {
        next[key] = *assignment;
    } else {
        next.erase(key);
    }
    if (next == fanAssignments_) {
        return;
    }
    fanAssignments_ = std::move(next);
    saveFanAssignmentsInternal();
}

void FanPresetManager::setActiveSelection(const ActivePresetSelection& selection) {
    std::lock_guard guard(lock_);
    // Re-selecting the current selection writes nothing.
    if (selection == activeSelection_) {
        return;
    }
    activeSelection_ = selection;
    saveActiveSelectionInternal();
}

void FanPresetManager::saveManualRPM(const ManualRPMMap& rpm) {
    std::lock_guard guard(lock_);
    // Filtered before comparing, so a map that differs only in non-finite speeds writes nothing.
    auto kept = finiteOnly(rpm);
    if (kept == savedManualRPM_) {
        return;
    }
    savedManualRPM_ = std::move(kept);
    writeDocument(manualRPMKey, [this] { return manualRPMToJson(savedManualRPM_); });
}

void FanPresetManager::saveMenuBarSettings(const MenuBarDisplaySettings& settings) {
    std::lock_guard guard(lock_);
    // Compared in sanitized form, so settings that sanitize to the current ones write nothing.
    auto visible = settings.sanitized();
    if (visible == menuBarSettings_) {
        return;
    }
    menuBarSettings_ = visible;
    writeDocument(menuBarDisplayKey, [this] { return toJson(menuBarSettings_); });
}

TargetEvaluation
FanPresetManager::evaluateTargetRPM(const FanInfo& fan, const TelemetrySnapshot& snapshot,
                                    std::optional<float> fixedManualTarget,
                                    std::optional<ActivePresetSelection> selection) const {
    // Evaluated under the lock rather than on copies: it runs for every fan on every tick.
    std::lock_guard guard(lock_);
    // An explicit selection overrides the active one for this call only.
    return evaluateTarget(fan, snapshot, fixedManualTarget,
                          selection ? *selection : activeSelection_, customPresets_,
                          savedManualRPM_);
}

// Called with `lock_` held. It writes the whole preset list as one JSON array.
void FanPresetManager::saveCustomPresetsInternal() {
    writeDocument(userDefaultsKey, [this] {
        Json list = Json::array();
        for (const auto& preset : customPresets_) {
            list.push_back(toJson(preset));
        }
        return list;
    });
}

void FanPresetManager::saveFanAssignmentsInternal() {
    writeDocument(fanPresetsKey, [this] { return toJson(fanAssignments_); });
}

void FanPresetManager::saveActiveSelectionInternal() {
    writeDocument(activePresetKey, [this] { return toJson(activeSelection_); });
}

// Encodes fully before touching the store, so an encoding error leaves the stored document as it
// was.
void FanPresetManager::writeDocument(const char* key, const std::function<Json()>& encode) {
    std::string bytes;
    try {
        bytes = encode().dump();
    } catch (const EncodingError&) {
        return; // a value the encoder refuses: the stored document stays as it was
    } catch (const Json::exception&) {
        return;
    }
    userDefaults_->setData(key, bytes);
}

} // namespace ventoral

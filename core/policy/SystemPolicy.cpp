/*
 * Reads, writes and applies the machine-wide fan policy. readSystemPolicy parses a document,
 * decodes each known member through decodeMember, checks speeds and custom-curve references, and
 * hands back a policy only when no problem was recorded. storePolicyDocuments writes the policy
 * into a DefaultsStore under the preset manager's keys. planPolicy fills an in-memory store that
 * way, runs a FanController over a snapshot, and reports each fan's mode, target and preset title.
 * The second half encodes and decodes the daemon's status report, naming each fan's source through
 * one fixed string table.
 */
#include "core/policy/SystemPolicy.h"

#include "core/common/Format.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ventoral {
namespace {

namespace Member = SystemPolicyMember;

// Decodes one member, noting why it could not be.
template <typename T>
std::optional<T> decodeMember(const Json& document, const char* member,
                              const std::function<T(const Json&)>& decode,
                              std::vector<PolicyProblem>& problems) {
    // A missing member is not a problem: it returns none, records nothing, and leaves the policy's
    // default for that member.
    auto found = document.find(member);
    if (found == document.end()) {
        return std::nullopt;
    }
    // Both the project's decoding errors and the JSON library's exceptions become a problem named
    // by the member, so one bad member never stops the others from being read.
    try {
        return decode(*found);
    } catch (const DecodingError& error) {
        problems.push_back({member, error.what()});
    } catch (const Json::exception& error) {
        problems.push_back({member, error.what()});
    }
    return std::nullopt;
}

bool holdsCurve(const std::vector<CustomCurvePreset>& presets, const ActivePresetSelection& s) {
    // Built-in selections always pass. A custom one passes only if some preset has its id, so an
    // empty preset list fails every custom selection.
    return s.kind() != ActivePresetSelection::Kind::custom ||
           std::any_of(presets.begin(), presets.end(),
                       [&](const CustomCurvePreset& p) { return p.id == s.customId(); });
}

const std::string missingCurve =
    std::string("names a custom curve that ") + Member::customPresets + " does not hold";

} // namespace

ActivePresetSelection SystemPolicy::selection() const {
    // No activePreset means the firmware's automatic preset.
    return activePreset.value_or(ActivePresetSelection::builtin(BuiltinPresetType::automatic));
}

std::string SystemPolicy::presetTitle(const ActivePresetSelection& s) const {
    if (s.kind() == ActivePresetSelection::Kind::custom) {
        for (const CustomCurvePreset& preset : customPresets) {
            if (preset.id == s.customId()) {
                return preset.name;
            }
        }
    }
    // Also reached when a custom id matches no preset, which gives the selection's own title.
    return s.title();
}

std::string PolicyProblem::describe() const {
    return member.empty() ? why : member + ": " + why;
}

PolicyReading readSystemPolicy(std::string_view bytes) {
    PolicyReading reading;
    auto& problems = reading.problems;
    Json document;
    try {
        document = json::parse(bytes);
    } catch (const DecodingError& error) {
        problems.push_back({"", error.what()});
        return reading;
    }
    if (!document.is_object()) {
        problems.push_back({"", "expected one JSON object"});
        return reading;
    }
    // Unknown members are reported but do not stop decoding, so the reading still lists faults in
    // the known ones.
    for (const auto& [name, value] : document.items()) {
        if (name != Member::activePreset && name != Member::customPresets &&
            name != Member::manualSpeeds && name != Member::fanPresets &&
            name != Member::temperatureAlerts) {
            problems.push_back({name, std::string("not a member of a policy (") +
                                          Member::activePreset + ", " + Member::customPresets +
                                          ", " + Member::manualSpeeds + ", " + Member::fanPresets +
                                          ", " + Member::temperatureAlerts + ")"});
        }
    }
    SystemPolicy policy;
    policy.activePreset = decodeMember<ActivePresetSelection>(
        document, Member::activePreset, activePresetSelectionFromJson, problems);
    // True when customPresets is absent or decoded. If it failed to decode, the curve checks below
    // are skipped, since the empty list would make every custom reference look missing.
    const bool curvesRead = !document.contains(Member::customPresets) || [&] {
        auto curves = decodeMember<std::vector<CustomCurvePreset>>(
            document, Member::customPresets, customCurvePresetsFromJson, problems);
        policy.customPresets = curves.value_or(std::vector<CustomCurvePreset>{});
        return curves.has_value();
    }();
    if (auto speeds = decodeMember<ManualRPMMap>(document, Member::manualSpeeds, manualRPMFromJson,
                                                 problems)) {
        for (const auto& [fan, rpm] : *speeds) {
            // Out-of-range speeds are recorded yet still stored; the problem alone keeps the
            // policy from being returned. For example, fan 2 at -5 reports "fan 2: -5 is not a
            // speed".
            if (!std::isfinite(rpm) || rpm < 0) {
                problems.push_back(
                    {Member::manualSpeeds,
                     "fan " + std::to_string(fan) + ": " + cformat("%g", rpm) + " is not a speed"});
            }
        }
        policy.manualSpeeds = std::move(*speeds);
    }
    if (auto own = decodeMember<FanAssignments>(document, Member::fanPresets,
                                                fanAssignmentsFromJson, problems)) {
        policy.fanPresets = std::move(*own);
    }
    if (auto alerts = decodeMember<std::vector<TemperatureThreshold>>(
            document, Member::temperatureAlerts, temperatureThresholdsFromJson, problems)) {
        policy.temperatureAlerts = std::move(*alerts);
    }
    // A curve that cannot be found would leave its fans to the firmware without a word.
    if (curvesRead) {
        if (policy.activePreset && !holdsCurve(policy.customPresets, *policy.activePreset)) {
            problems.push_back({Member::activePreset, missingCurve});
        }
        for (const auto& [fan, assignment] : policy.fanPresets) {
            if (!holdsCurve(policy.customPresets, assignment.selection)) {
                problems.push_back({Member::fanPresets, "the fan \"" + fan + "\" " + missingCurve});
            }
        }
    }
    // Any problem withholds the whole policy, even one about a member that was otherwise read, so
    // the caller gets only the list.
    if (problems.empty()) {
        reading.policy = std::move(policy);
    }
    return reading;
}

Json toJson(const SystemPolicy& policy) {
    // Empty members and an absent activePreset are left out, so a default policy encodes as an
    // empty object.
    Json json = Json::object();
    if (policy.activePreset) {
        json[Member::activePreset] = toJson(*policy.activePreset);
    }
    if (!policy.customPresets.empty()) {
        Json curves = Json::array();
        for (const CustomCurvePreset& preset : policy.customPresets) {
            curves.push_back(toJson(preset));
        }
        json[Member::customPresets] = std::move(curves);
    }
    if (!policy.manualSpeeds.empty()) {
        json[Member::manualSpeeds] = manualRPMToJson(policy.manualSpeeds);
    }
    if (!policy.fanPresets.empty()) {
        json[Member::fanPresets] = toJson(policy.fanPresets);
    }
    if (!policy.temperatureAlerts.empty()) {
        json[Member::temperatureAlerts] = toJson(policy.temperatureAlerts);
    }
    return json;
}

void storePolicyDocuments(const SystemPolicy& policy, DefaultsStore& store) {
    const Json document = toJson(policy);
    // An empty list, not none: none would bring the first launch's curves.
    store.setData(FanPresetManager::userDefaultsKey,
                  document.value(Member::customPresets, Json::array()).dump());
    // selection() turns an absent activePreset into the automatic preset, so this key is always
    // written.
    store.setData(FanPresetManager::activePresetKey, toJson(policy.selection()).dump());
    // Missing speeds and per-fan presets are stored as empty objects. temperatureAlerts is not
    // stored here.
    store.setData(FanPresetManager::manualRPMKey,
                  document.value(Member::manualSpeeds, Json::object()).dump());
    store.setData(FanPresetManager::fanPresetsKey,
                  document.value(Member::fanPresets, Json::object()).dump());
}

} // namespace ventoral

namespace ventoral {
namespace {

// The one table behind both sourceName and the decoder's source lookup, so the names written and
// the names accepted are the same three.
constexpr std::pair<FanSource, std::string_view> sourceNames[] = {{FanSource::firmware, "firmware"},
                                                                  {FanSource::policy, "policy"},
                                                                  {FanSource::client, "client"}};

} // namespace

std::string_view sourceName(FanSource source) {
    for (const auto& [value, name] : sourceNames) {
        if (value == source) {
            return name;
        }
    }
    // A value outside the table gets an empty name.
    return {};
}

// Counts only fans whose source is policy; firmware and client fans are not counted.
std::size_t PolicyStatus::fansRun() const {
    return static_cast<std::size_t>(std::count_if(
        fans.begin(), fans.end(), [](const auto& fan) { return fan.source == FanSource::policy; }));
}

Json toJson(const PolicyStatus& status) {
    Json fans = Json::array();
    for (const PolicyFanStatus& fan : status.fans) {
        Json entry{{"index", fan.index},
                   {"name", fan.name},
                   {"source", sourceName(fan.source)},
                   {"preset", fan.preset}};
        // targetRPM and stalled are written only when set, which matches the decoder's treatment
        // of them as optional.
        if (fan.targetRPM) {
            entry["targetRPM"] = json::encodeFloat(*fan.targetRPM, "targetRPM");
        }
        if (fan.stalled) {
            entry["stalled"] = true;
        }
        fans.push_back(std::move(entry));
    }
    Json alerts = Json::array();
    for (const HealthAlert& alert : status.alerts) {
        alerts.push_back({{"kind", alertLabel(alert.kind)},
                          {"subject", alert.subject},
                          {"message", alert.message},
                          {"id", alert.id}});
    }
    return Json{{"inEffect", status.inEffect},
                {"preset", status.preset},
                {"pausedBecause", status.pausedBecause},
                {"fans", std::move(fans)},
                {"alerts", std::move(alerts)}};
}

PolicyStatus policyStatusFromJson(const Json& json) {
    // Every member read through requireMember must be present. targetRPM, stalled, alerts and an
    // alert's id are optional.
    json::requireObject(json, "policy status");
    PolicyStatus status;
    status.inEffect = json::decodeBool(json::requireMember(json, "inEffect", "policy status"),
                                       "policy status.inEffect");
    status.preset = json::decodeString(json::requireMember(json, "preset", "policy status"),
                                       "policy status.preset");
    status.pausedBecause = json::decodeString(
        json::requireMember(json, "pausedBecause", "policy status"), "policy status.pausedBecause");
    const Json& fans = json::requireMember(json, "fans", "policy status");
    if (!fans.is_array()) {
        throw DecodingError("policy status.fans: expected an array");
    }
    for (const Json& entry : fans) {
        PolicyFanStatus fan;
        fan.index = json::decodeInt64(json::requireMember(entry, "index", "fan"), "fan.index");
        fan.name = json::decodeString(json::requireMember(entry, "name", "fan"), "fan.name");
        const std::string source =
            json::decodeString(json::requireMember(entry, "source", "fan"), "fan.source");
        const auto* known = std::find_if(std::begin(sourceNames), std::end(sourceNames),
                                         [&](const auto& s) { return s.second == source; });
        // An unknown fan source fails the whole status, while an unknown alert kind below is only
        // skipped.
        if (known == std::end(sourceNames)) {
            throw DecodingError("fan.source: unknown source \"" + source + "\"");
        }
        fan.source = known->first;
        fan.preset = json::decodeString(json::requireMember(entry, "preset", "fan"), "fan.preset");
        if (entry.contains("targetRPM")) {
            fan.targetRPM = json::decodeFloat(entry["targetRPM"], "fan.targetRPM");
        }
        if (entry.contains("stalled")) {
            fan.stalled = json::decodeBool(entry["stalled"], "fan.stalled");
        }
        status.fans.push_back(std::move(fan));
    }
    // A daemon from before alerts sends none.
    if (json.contains("alerts")) {
        const Json& alerts = json["alerts"];
        if (!alerts.is_array()) {
            throw DecodingError("policy status.alerts: expected an array");
        }
        for (const Json& entry : alerts) {
            const auto kind = alertKindFromLabel(
                json::decodeString(json::requireMember(entry, "kind", "alert"), "alert.kind"));
            if (!kind) {
                continue; // a kind a newer daemon knows
            }
            HealthAlert alert{
                *kind,
                json::decodeString(json::requireMember(entry, "subject", "alert"), "alert.subject"),
                json::decodeString(json::requireMember(entry, "message", "alert"),
                                   "alert.message")};
            if (entry.contains("id")) {
                alert.id = json::decodeString(entry["id"], "alert.id");
            }
            status.alerts.push_back(std::move(alert));
        }
    }
    return status;
}

// Runs the preset manager and controller against an in-memory store filled by
// storePolicyDocuments, so the plan follows the same decision path the daemon's preset documents
// would.
PolicyPlan planPolicy(const SystemPolicy& policy, const TelemetrySnapshot& snapshot,
                      const FanKeys& keys) {
    auto store = std::make_shared<InMemoryDefaultsStore>();
    storePolicyDocuments(policy, *store);
    FanPresetManager presets(store);
    FanController controller(presets);
    controller.setFanKeys(keys);
    const ActivePresetSelection selection = policy.selection();
    // The manual speeds go straight to decide, alongside the selection that every unassigned fan
    // follows.
    ControlPass pass = controller.decide(snapshot.fans, snapshot, policy.manualSpeeds, selection);
    PolicyPlan plan;
    for (const FanCommand& command : pass.commands) {
        // The preset starts empty and stays empty for fans not in manual mode, which marks them as
        // left to the firmware.
        PolicyFanPlan fan{command.fan, fanKey(keys, command.fan.id), {}, command.mode, command.rpm};
        if (command.mode == FanMode::manual) {
            // The title comes from the selection that controller.follows returns for this fan,
            // named through the policy's own custom curves.
            const FanFollows follows = controller.follows(command.fan.id, selection);
            fan.preset = policy.presetTitle(follows.selection);
        }
        plan.fans.push_back(std::move(fan));
    }
    // The sensors the curves lost are passed on as the control pass reported them.
    plan.lostSensors = std::move(pass.lostSensors);
    return plan;
}

} // namespace ventoral

/*
 * Builds fan keys and reads and writes the per-fan assignment map as JSON. A key is the fan's
 * identity, or its decimal index when the identity is empty: index 2 with no identity gives "2".
 * The encoder puts a manual speed inside the selection's "manualFixed" member. The decoder
 * requires it there, rejects empty fan names, and rejects speeds that are not finite or are
 * negative.
 */
#include "core/presets/FanAssignment.h"

#include <cmath>

namespace ventoral {

std::string fanKey(std::int64_t index, const std::string& identity) {
    return identity.empty() ? std::to_string(index) : identity;
}

std::string fanKey(const FanKeys& keys, std::int64_t index) {
    auto found = keys.find(index);
    // A fan missing from `keys` is treated like one with an empty identity, so it falls back to
    // its index.
    return fanKey(index, found != keys.end() ? found->second : std::string());
}

Json toJson(const FanAssignments& assignments) {
    Json json = Json::object();
    for (const auto& [key, assignment] : assignments) {
        Json selection = toJson(assignment.selection);
        // Non-manual selections are written exactly as the selection encodes them. Their stored
        // `manualRPM` is not written.
        if (assignment.selection.kind() == ActivePresetSelection::Kind::manualFixed) {
            selection["manualFixed"]["rpm"] =
                json::encodeFloat(assignment.manualRPM, "fan presets.rpm");
        }
        json[key] = std::move(selection);
    }
    return json;
}

FanAssignments fanAssignmentsFromJson(const Json& json) {
    json::requireObject(json, "fan presets");
    FanAssignments assignments;
    for (const auto& [key, value] : json.items()) {
        if (key.empty()) {
            throw DecodingError("fan presets: a fan with an empty name");
        }
        FanAssignment assignment{activePresetSelectionFromJson(value), 0};
        if (assignment.selection.kind() == ActivePresetSelection::Kind::manualFixed) {
            const std::string context = "fan presets." + key + ".rpm";
            // For a manual selection, "rpm" must be present. Non-manual assignments keep 0.
            assignment.manualRPM = json::decodeFloat(
                json::requireMember(value["manualFixed"], "rpm", context), context);
            if (!std::isfinite(assignment.manualRPM) || assignment.manualRPM < 0) {
                throw DecodingError(context + ": not a speed");
            }
        }
        assignments.emplace(key, assignment);
    }
    return assignments;
}

} // namespace ventoral

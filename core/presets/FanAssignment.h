#pragma once

#include "core/common/Json.h"
#include "core/presets/PresetModel.h"

#include <cstdint>
#include <map>
#include <string>

namespace ventoral {

// A preset of a fan's own, followed instead of the active selection: a built-in, a custom curve
// (by id), or a manual speed of its own.
struct FanAssignment {
    ActivePresetSelection selection = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
    float manualRPM = 0; // the speed held under a manual selection; 0 otherwise

    static FanAssignment manual(float rpm) { return {ActivePresetSelection::manualFixed(), rpm}; }
    friend bool operator==(const FanAssignment&, const FanAssignment&) = default;
};

// By fan key; a fan with no entry follows the active selection.
using FanAssignments = std::map<std::string, FanAssignment>;
// Each fan's key by its index.
using FanKeys = std::map<std::int64_t, std::string>;

// What names a fan across boots: its identity, or its index where the hardware gives none.
std::string fanKey(std::int64_t index, const std::string& identity);
// The key of fan `index` in `keys`, or its index.
std::string fanKey(const FanKeys& keys, std::int64_t index);

// An object whose member names are fan keys and whose values have the form of the active
// selection; a manual one holds its speed in "rpm".
Json toJson(const FanAssignments& assignments);
FanAssignments fanAssignmentsFromJson(const Json& json);

} // namespace ventoral

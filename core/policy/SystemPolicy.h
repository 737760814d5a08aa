#pragma once

#include "core/control/FanController.h"
#include "core/health/HealthAlert.h"
#include "core/health/TemperatureAlerts.h"
#include "core/presets/FanAssignment.h"
#include "core/presets/FanPresetManager.h"
#include "core/presets/PresetModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// The machine's own fan settings, run by the daemon whether or not anyone is logged in. Each
// member holds what the user's document of the same meaning holds; every one is optional.
struct SystemPolicy {
    std::optional<ActivePresetSelection> activePreset; // none: the firmware's automatic control
    std::vector<CustomCurvePreset> customPresets;
    ManualRPMMap manualSpeeds;
    FanAssignments fanPresets;
    std::vector<TemperatureThreshold> temperatureAlerts = {};

    // What every fan not named in `fanPresets` follows.
    ActivePresetSelection selection() const;
    // "Balanced", or a custom curve's name.
    std::string presetTitle(const ActivePresetSelection& selection) const;
    friend bool operator==(const SystemPolicy&, const SystemPolicy&) = default;
};

namespace SystemPolicyFile {
inline constexpr const char* folder = "/etc/ventoral";
inline constexpr const char* path = "/etc/ventoral/policy.json";
inline constexpr const char* name = "policy.json";
// More than any real policy: a file this large is not one.
inline constexpr std::size_t sizeLimit = 1 << 20;
inline std::string tooLarge() {
    return "larger than " + std::to_string(sizeLimit >> 10) + " KiB";
}
} // namespace SystemPolicyFile

namespace SystemPolicyMember {
inline constexpr const char* activePreset = "activePreset";
inline constexpr const char* customPresets = "customPresets";
inline constexpr const char* manualSpeeds = "manualSpeeds";
inline constexpr const char* fanPresets = "fanPresets";
inline constexpr const char* temperatureAlerts = "temperatureAlerts";
} // namespace SystemPolicyMember

// One thing wrong with a policy: the member it is in (empty: the document as a whole) and why.
struct PolicyProblem {
    std::string member;
    std::string why;
    // "activePreset: names a custom curve that customPresets does not hold"
    std::string describe() const;
    friend bool operator==(const PolicyProblem&, const PolicyProblem&) = default;
};

// A document read as a policy: the policy, or everything found wrong with it.
struct PolicyReading {
    std::optional<SystemPolicy> policy;
    std::vector<PolicyProblem> problems;
};

// Every member is checked, so that one reading names every fault at once.
PolicyReading readSystemPolicy(std::string_view bytes);
Json toJson(const SystemPolicy& policy);

// The document a running policy's preset manager loads: each member under the key the user's
// document of the same meaning has.
void storePolicyDocuments(const SystemPolicy& policy, DefaultsStore& store);

} // namespace ventoral

namespace ventoral {

// Who has a fan now.
enum class FanSource { firmware, policy, client };
std::string_view sourceName(FanSource source); // "firmware", "policy", "client"

// One fan as the daemon runs it.
struct PolicyFanStatus {
    std::int64_t index = 0;
    std::string name;
    FanSource source = FanSource::firmware;
    std::string preset;             // what the policy runs it by; empty where it does not
    std::optional<float> targetRPM; // the policy's last target for it
    bool stalled = false;           // it stalled or failed while the policy held it
    friend bool operator==(const PolicyFanStatus&, const PolicyFanStatus&) = default;
};

// The policy in effect and each fan's source, as the daemon tells it.
struct PolicyStatus {
    bool inEffect = false;
    std::string preset;        // what the fans without a preset of their own follow
    std::string pausedBecause; // why the policy holds no fan for now; empty when it runs
    std::vector<PolicyFanStatus> fans;
    std::vector<HealthAlert> alerts = {}; // what the policy's fans and curves ran into
    // How many of the fans the policy runs now.
    std::size_t fansRun() const;
    friend bool operator==(const PolicyStatus&, const PolicyStatus&) = default;
};

Json toJson(const PolicyStatus& status);
PolicyStatus policyStatusFromJson(const Json& json);

// What the policy would have one fan do at the readings given.
struct PolicyFanPlan {
    FanInfo fan;
    std::string key;    // what names it in "fanPresets"
    std::string preset; // empty: left to the firmware
    FanMode mode = FanMode::automatic;
    float rpm = 0;
    friend bool operator==(const PolicyFanPlan&, const PolicyFanPlan&) = default;
};
struct PolicyPlan {
    std::vector<PolicyFanPlan> fans;
    std::vector<LostCurveSensors> lostSensors;
};
PolicyPlan planPolicy(const SystemPolicy& policy, const TelemetrySnapshot& snapshot,
                      const FanKeys& keys);

} // namespace ventoral

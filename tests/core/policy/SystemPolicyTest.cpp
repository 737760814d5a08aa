// The machine's own fan policy: what a document must hold, what is wrong with one that does not,
// and what it has each fan do.
#include "core/policy/SystemPolicy.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

// Fixed so the documents below can name the curve by its text and match the id that curveJson()
// writes.
const std::string curveId = "7D2B0C51-6F0E-4C59-9E3B-2B2F3A2C4D10";

// One curve under `curveId`, as the user's own document holds it.
std::string curveJson() {
    // The first seeded preset serves as a template; the id and name are replaced so that the title
    // check later reads "Quiet desk".
    CustomCurvePreset curve = seededPresets().front();
    curve.id = *Uuid::parse(curveId);
    curve.name = "Quiet desk";
    return toJson(curve).dump();
}

TEST(SystemPolicy, EveryFaultIsNamedByItsMember) {
    struct Case {
        std::string document;
        std::vector<PolicyProblem> problems; // `why` is matched as a prefix
    };
    const std::string unknownCurve = "names a custom curve that customPresets does not hold";
    // Each case lists the expected problems in order, as a member and a prefix of its message. An
    // empty member marks a fault of the whole document, such as cut-off text or a non-object.
    // Member names are case-sensitive, an alert names its position counting from one, and a
    // selection naming an id missing from customPresets is a fault. In the last case all three
    // faults are reported, with the unknown member first even though it comes last in the text.
    const std::vector<Case> cases{
        {"{\"activePreset\": ", {{"", ""}}},
        {"[1, 2]", {{"", "expected one JSON object"}}},
        {R"j({"activepreset": {"builtin": {"_0": "Balanced"}}})j",
         {{"activepreset", "not a member of a policy (activePreset, customPresets, manualSpeeds, "
                           "fanPresets, temperatureAlerts)"}}},
        {R"j({"temperatureAlerts": [{"sensor": "nvme", "above": 70, "clearBelow": 75}]})j",
         {{"temperatureAlerts",
           "temperature alert 1: The alert must clear below the temperature that raises it"}}},
        {R"j({"activePreset": {"builtin": {"_0": "Warp"}}})j",
         {{"activePreset", "ActivePresetSelection.builtin._0: unknown preset \"Warp\""}}},
        {R"j({"activePreset": {"custom": {"_0": ")j" + curveId + R"j("}}})j",
         {{"activePreset", unknownCurve}}},
        {R"j({"manualSpeeds": {"1": -5, "2": 1200}})j",
         {{"manualSpeeds", "fan 1: -5 is not a speed"}}},
        {R"j({"manualSpeeds": {"left": 1200}})j",
         {{"manualSpeeds", "manual RPM: fan id \"left\" is not a decimal integer"}}},
        {R"j({"fanPresets": {"nct6775/pwm2": {"custom": {"_0": ")j" + curveId + R"j("}}}})j",
         {{"fanPresets", "the fan \"nct6775/pwm2\" " + unknownCurve}}},
        // A list that cannot be read is said once, not again for each selection naming it.
        {R"j({"customPresets": 5, "activePreset": {"custom": {"_0": ")j" + curveId + R"j("}}})j",
         {{"customPresets", "custom presets: expected an array"}}},
        {R"j({"activePreset": 3, "manualSpeeds": {"0": -1}, "extra": true})j",
         {{"extra", "not a member"}, {"activePreset", ""}, {"manualSpeeds", "fan 0: -1"}}},
    };
    for (const Case& c : cases) {
        const PolicyReading reading = readSystemPolicy(c.document);
        // Any problem at all means no policy is returned.
        EXPECT_FALSE(reading.policy) << c.document;
        ASSERT_EQ(reading.problems.size(), c.problems.size()) << c.document;
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(reading.problems[i].member, c.problems[i].member) << c.document;
            // rfind(prefix, 0) returning 0 means `why` starts with the expected prefix; an empty
            // prefix matches anything, which is why the next check demands a non-empty message.
            EXPECT_EQ(reading.problems[i].why.rfind(c.problems[i].why, 0), 0u)
                << c.document << "\n"
                << reading.problems[i].why;
            EXPECT_FALSE(reading.problems[i].why.empty());
        }
    }
    // describe() puts the member and ": " in front when there is a member, and gives the message
    // alone for a fault of the whole document.
    EXPECT_EQ((PolicyProblem{"manualSpeeds", "fan 1: -5 is not a speed"}.describe()),
              "manualSpeeds: fan 1: -5 is not a speed");
    EXPECT_EQ((PolicyProblem{"", "expected one JSON object"}.describe()),
              "expected one JSON object");
}

TEST(SystemPolicy, ValidDocumentsReadWholeAndWriteBackTheSame) {
    // Each document must re-encode to JSON equal to its parsed text, so "{}" shows that members
    // never set are not written back.
    const std::vector<std::string> documents{
        "{}",
        R"j({"activePreset":{"builtin":{"_0":"Max (Full Blast)"}}})j",
        R"j({"activePreset":{"manualFixed":{}},"manualSpeeds":{"1":1500,"2":900}})j",
        R"j({"activePreset":{"custom":{"_0":")j" + curveId + R"j("}},"customPresets":[)j" +
            curveJson() +
            R"j(],"fanPresets":{"amdgpu/0000:03:00.0/pwm1":{"builtin":{"_0":"Auto (System)"}}}})j",
        R"j({"temperatureAlerts":[{"sensor":"nvme0:temp1","above":70,"clearBelow":65.5}]})j",
    };
    for (const std::string& document : documents) {
        const PolicyReading reading = readSystemPolicy(document);
        // On failure, the first problem's description is printed.
        ASSERT_TRUE(reading.policy) << document << " " << reading.problems.front().describe();
        EXPECT_EQ(toJson(*reading.policy), json::parse(document)) << document;
    }
    const SystemPolicy none = *readSystemPolicy("{}").policy;
    // With no activePreset the selection is automatic.
    EXPECT_TRUE(none.selection().isAutomatic());
    const SystemPolicy curve = *readSystemPolicy(documents[3]).policy;
    // presetTitle turns a custom selection into the curve's name and a builtin one into its title.
    EXPECT_EQ(curve.presetTitle(curve.selection()), "Quiet desk");
    EXPECT_EQ(curve.presetTitle(ActivePresetSelection::builtin(BuiltinPresetType::balanced)),
              "Balanced");
}

TEST(SystemPolicy, PlanSaysWhatEachFanWouldDo) {
    TelemetrySnapshot snapshot;
    // Three fans, each with limits 1000 to 5000; only fans 1 and 2 get keys, "gpu" and "case",
    // through FanKeys below.
    for (std::int64_t id : {0, 1, 2}) {
        FanInfo fan;
        fan.id = id;
        fan.name = "Fan " + std::to_string(id);
        fan.minRPM = 1000;
        fan.maxRPM = 5000;
        snapshot.fans.push_back(fan);
    }
    snapshot.sensors.push_back({"cpu", "Tctl", 62.5, SensorCategory::cpu});
    const PolicyReading reading =
        readSystemPolicy(R"j({"activePreset":{"builtin":{"_0":"Max (Full Blast)"}},
        "fanPresets":{"gpu":{"builtin":{"_0":"Auto (System)"}},
                      "case":{"manualFixed":{"rpm":2000}}}})j");
    ASSERT_TRUE(reading.policy);
    const SystemPolicy& policy = *reading.policy;
    // Fan 0 has no key, so it follows activePreset Max and runs manually at its maxRPM of 5000.
    // Fan 1's "gpu" preset, Auto (System), leaves it automatic with an empty preset name. Fan 2's
    // "case" preset, manualFixed, runs it manually at 2000.
    const PolicyPlan plan = planPolicy(policy, snapshot, FanKeys{{1, "gpu"}, {2, "case"}});
    ASSERT_EQ(plan.fans.size(), 3u);
    EXPECT_EQ(plan.fans[0].preset, "Max (Full Blast)");
    EXPECT_EQ(plan.fans[0].mode, FanMode::manual);
    EXPECT_EQ(plan.fans[0].rpm, 5000);
    EXPECT_EQ(plan.fans[1].preset, "");
    EXPECT_EQ(plan.fans[1].mode, FanMode::automatic);
    EXPECT_EQ(plan.fans[2].mode, FanMode::manual);
    EXPECT_EQ(plan.fans[2].rpm, 2000);
}

TEST(SystemPolicy, StatusTravelsAsJson) {
    // The fan entries cover the policy, client and firmware sources with and without an RPM, and
    // the round trip goes through the dumped text.
    PolicyStatus status{true, "Balanced", "", {}};
    status.fans.push_back({0, "amdgpu fan1", FanSource::policy, "Balanced", 1234.5f});
    status.fans.push_back({1, "", FanSource::client, "Balanced", std::nullopt});
    status.fans.push_back({2, "CPU", FanSource::firmware, "", std::nullopt});
    EXPECT_EQ(policyStatusFromJson(json::parse(toJson(status).dump())), status);

    Json unknown = toJson(status);
    // An unknown source string, and an array where an object is expected, are both refused.
    unknown["fans"][0]["source"] = "neighbour";
    EXPECT_THROW(policyStatusFromJson(unknown), DecodingError);
    EXPECT_THROW(policyStatusFromJson(Json::array()), DecodingError);
}

} // namespace
} // namespace ventoral

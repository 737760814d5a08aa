/*
 * Checks the Dashboard presenter's static functions: sidebar and footer models, the system-default
 * banner, fan and sensor alert marks, parsing of alert fields, preset pills, fan cards, fan-follow
 * pickers, sensor filtering and chips, and card-grid and strip-scroll geometry. Each test passes
 * plain values or a table of cases to one function and compares the returned model field by field,
 * streaming a case name so a failing row names itself. The local helpers are small adapters:
 * battery() narrows the fixture builder to three arguments, lower() supplies the lowercasing
 * function that filteredSensors takes as a parameter, sensor() builds sensors whose id and display
 * name are the same, and names() lists sensor names in returned order.
 */
#include "application/ui/DashboardPresenter.h"

#include "tests/application/ui/PresenterFixtures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace ventoral {
namespace {

using testing::grouped;

// Passes the one charging flag as both of the fixture's third and fourth arguments.
BatteryStateSnapshot battery(bool present, int percent, bool charging) {
    return testing::battery(present, percent, charging, charging);
}

// Casts each char to unsigned char before std::tolower, because passing a negative char value to
// it is undefined behaviour.
std::string lower(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Uses the name as both id and display name, so lists can be compared by name alone.
ThermalSensor sensor(const char* name, double temperature, SensorCategory category) {
    return {name, name, temperature, category};
}

std::vector<std::string> names(const std::vector<ThermalSensor>& sensors) {
    std::vector<std::string> out;
    for (const auto& s : sensors) {
        out.push_back(s.name);
    }
    return out;
}

// The sidebar has four rows. The charge shows in row 1 as 64% and turns green while charging; the
// sensor count 7 shows in row 2; the row for the current section is marked selected.
TEST(Dashboard, SidebarRowsCarryCountsAndCharge) {
    const auto rows = Dashboard::sidebarRows(DashboardSection::sensors, 7, battery(true, 64, true));
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].title, "Cooling & Fans");
    EXPECT_EQ(rows[0].tint, ColorRole::blue);
    EXPECT_EQ(rows[0].trailing, "");
    EXPECT_EQ(rows[1].trailing, "64%");
    EXPECT_EQ(rows[1].trailingColor, ColorRole::green);
    EXPECT_EQ(rows[1].tint, ColorRole::green);
    EXPECT_EQ(rows[2].trailing, "7");
    EXPECT_TRUE(rows[2].selected);
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ(rows[3].symbol, "menubar.rectangle");
    EXPECT_EQ(rows[3].tint, ColorRole::indigo);

    // An absent battery and a zero sensor count both leave the trailing text empty rather than
    // showing "0%" or "0".
    const auto quiet =
        Dashboard::sidebarRows(DashboardSection::cooling, 0, battery(false, 0, false));
    EXPECT_EQ(quiet[1].trailing, "") << "no battery, no charge";
    EXPECT_EQ(quiet[2].trailing, "") << "no sensors, no count";
    // A battery that is present but not charging keeps its percentage and turns the trailing color
    // to secondary.
    const auto discharging =
        Dashboard::sidebarRows(DashboardSection::cooling, 1, battery(true, 40, false));
    EXPECT_EQ(discharging[1].trailingColor, ColorRole::secondary);
}

// With a false first argument there is no fill at all; otherwise the accent is 0.22 opaque in dark
// mode and 0.14 in light mode.
TEST(Dashboard, SelectionFillFollowsWindowAndScheme) {
    EXPECT_EQ(Dashboard::selectionFill(false, ColorScheme::dark), std::nullopt);
    EXPECT_EQ(Dashboard::selectionFill(true, ColorScheme::dark),
              (RoleColor{ColorRole::accent, 0.22}));
    EXPECT_EQ(Dashboard::selectionFill(true, ColorScheme::light),
              (RoleColor{ColorRole::accent, 0.14}));
}

// Footer cases. Simulation is orange; authorized writes are green, and the text names the write
// mode; unauthorized with fans is yellow; zero fans is cyan "Passive Cooling" even when
// unauthorized.
TEST(Dashboard, HardwareFooter) {
    const struct {
        const char* name;
        bool simulated;
        int fans;
        bool authorized;
        PrivilegedWriteMode mode;
        ColorRole dot;
        const char* text;
        const char* button;
    } cases[] = {
        {"simulation", true, 0, false, PrivilegedWriteMode::simulationOnly, ColorRole::orange,
         "Simulated Hardware", "Use Real Hardware"},
        {"authorized", false, 2, true, PrivilegedWriteMode::directRoot, ColorRole::green,
         "Direct Root (Full Hardware Access)", "Simulate Hardware"},
        {"daemon named for this platform", false, 1, true, PrivilegedWriteMode::dbusDaemon,
         ColorRole::green, "Privileged D-Bus Daemon", "Simulate Hardware"},
        {"unauthorized", false, 2, false, PrivilegedWriteMode::unauthorized, ColorRole::yellow,
         "Auth Required", "Simulate Hardware"},
        {"fanless", false, 0, false, PrivilegedWriteMode::unauthorized, ColorRole::cyan,
         "Passive Cooling", "Simulate Hardware"},
    };
    // The button symbol depends only on the simulated flag: "cpu" when simulating,
    // "wand.and.stars" otherwise.
    for (const auto& c : cases) {
        const auto footer = Dashboard::hardwareFooter(c.simulated, c.fans, c.authorized, c.mode);
        EXPECT_EQ(footer.dot, c.dot) << c.name;
        EXPECT_EQ(footer.text, c.text) << c.name;
        EXPECT_EQ(footer.buttonTitle, c.button) << c.name;
        EXPECT_EQ(footer.buttonSymbol, c.simulated ? "cpu" : "wand.and.stars") << c.name;
    }
}

// The linked button needs at least two fans. The authorization banner shows only when the hardware
// is real, has fans and writes are not authorized.
TEST(Dashboard, CoolingPageVisibility) {
    EXPECT_FALSE(Dashboard::showsLinkedButton(0));
    EXPECT_FALSE(Dashboard::showsLinkedButton(1));
    EXPECT_TRUE(Dashboard::showsLinkedButton(2));
    EXPECT_FALSE(Dashboard::showsAuthorizationBanner(false, 0, false)) << "fanless";
    EXPECT_FALSE(Dashboard::showsAuthorizationBanner(true, 2, false)) << "simulation";
    EXPECT_FALSE(Dashboard::showsAuthorizationBanner(false, 2, true)) << "authorized";
    EXPECT_TRUE(Dashboard::showsAuthorizationBanner(false, 2, false));
    // An empty error message falls back to a generic text; any other message passes through
    // unchanged.
    EXPECT_EQ(Dashboard::errorText(""), "Hardware write error");
    EXPECT_EQ(Dashboard::errorText("SMC refused"), "SMC refused");
    EXPECT_EQ(Dashboard::coolingSubtitle(true), "Virtual dual-fan thermal inertia simulation");
}

// Checks the banner built from an optional daemon policy status and whether this session has left
// its fans to it. In "running", only fan 0 has source policy among three fans, so the text reads
// "1 of the 3 fans"; with a single fan it reads "the fan".
TEST(Dashboard, TheSystemDefaultAndTheFansItRuns) {
    PolicyStatus running{true, "Balanced", "", {}};
    running.fans = {{0, "GPU", FanSource::policy, "Balanced", 1200.0f},
                    {1, "CPU", FanSource::client, "Balanced", std::nullopt},
                    {2, "Rear", FanSource::firmware, "", std::nullopt}};
    PolicyStatus paused = running;
    paused.pausedBecause = "the machine is asleep";
    PolicyStatus one{true, "Quiet desk", "", {{0, "Fan", FanSource::policy, "Quiet desk", {}}}};
    struct Case {
        const char* name;
        std::optional<PolicyStatus> status;
        bool leftToIt;
        SystemDefaultBanner banner;
    };
    // No status gives a default banner. An empty status means a daemon with no policy. Leaving the
    // fans to it replaces the text and clears the last flag. A pause reason replaces the text but
    // keeps the flag.
    const std::vector<Case> cases{
        {"no daemon", std::nullopt, false, {}},
        {"a daemon without a policy",
         PolicyStatus{},
         false,
         {true, "No system default",
          "Before anyone logs in, and once this application quits, the firmware runs the fans.",
          false}},
        {"running",
         running,
         false,
         {true, "System default: Balanced",
          "Runs the fans from boot whenever no session holds them. It runs 1 of the 3 fans now.",
          true}},
        {"one fan",
         one,
         false,
         {true, "System default: Quiet desk",
          "Runs the fans from boot whenever no session holds them. It runs the fan now.", true}},
        {"left to it",
         running,
         true,
         {true, "System default: Balanced",
          "This session has left its fans to it: choose a preset to take them back.", false}},
        {"paused",
         paused,
         false,
         {true, "System default: Balanced", "Paused: the machine is asleep", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dashboard::systemDefaultBanner(c.status, c.leftToIt), c.banner) << c.name;
    }
    // A note appears only for a fan whose source is the policy. Client and firmware fans, the
    // unknown id 7 and a missing status all give an empty note.
    EXPECT_EQ(Dashboard::systemPolicyNote(0, running), "Run by the system default: Balanced");
    EXPECT_EQ(Dashboard::systemPolicyNote(1, running), ""); // a client's
    EXPECT_EQ(Dashboard::systemPolicyNote(2, running), "");
    EXPECT_EQ(Dashboard::systemPolicyNote(7, running), "");
    EXPECT_EQ(Dashboard::systemPolicyNote(0, std::nullopt), "");
}

// Checks fan health marks and sensor alert marks.
TEST(Dashboard, AFansHealthMarkAndASensorsAlert) {
    // Two fans and two drives of one name each: each keeps its own alert.
    const std::vector<HealthAlert> alerts = {
        {AlertKind::fanStalled, "Pump", "Pump has stalled", "fan 5"},
        {AlertKind::fanFailed, "Pump", "the other Pump has failed", "fan 6"},
        {AlertKind::temperature, "Composite (nvme)", "hot", "nvme0/Composite"},
        {AlertKind::sensorLost, "CPU Fan", "not a fan's", "fan 0"}};
    using Mark = Dashboard::FanHealthMark;
    // A healthy fan gets an empty mark even though alerts exist for it. Alerts are matched on the
    // last field, "fan 5" or "fan 6", not on the shared name "Pump".
    EXPECT_EQ(Dashboard::fanHealthMark(FanCondition::healthy, 5, alerts), Mark{});
    EXPECT_EQ(Dashboard::fanHealthMark(FanCondition::stalled, 5, alerts),
              (Mark{"Stalled", "Pump has stalled"}));
    EXPECT_EQ(Dashboard::fanHealthMark(FanCondition::failed, 6, alerts),
              (Mark{"Failed", "the other Pump has failed"}));
    // Fan 0 is failed and has an alert keyed "fan 0", but that alert is a sensorLost one, so the
    // mark keeps "Failed" and has no detail text.
    EXPECT_EQ(Dashboard::fanHealthMark(FanCondition::failed, 0, alerts), (Mark{"Failed", ""}));

    // The two drives share a display name but differ in id, and thresholds and alerts are matched
    // by id. The first reads 41.9 against its 40 threshold and has a temperature alert; the second
    // has neither.
    const ThermalSensor first{"nvme0/Composite", "Composite (nvme)", 41.9, SensorCategory::storage};
    const ThermalSensor second{"nvme1/Composite", "Composite (nvme)", 39, SensorCategory::storage};
    const ThermalSensor cpu{"k10temp/Tctl", "Tctl (k10temp)", 58.6, SensorCategory::cpu};
    const std::vector<TemperatureThreshold> set = {{"nvme0/Composite", 40, 35.5},
                                                   {"nvme1/Composite", 45, 40}};
    const auto raised = Dashboard::sensorAlertMark(first, "Storage", set, alerts);
    EXPECT_EQ(raised.thresholdText, "Alert above 40\u00B0C, clears below 35.5\u00B0C");
    EXPECT_TRUE(raised.raised);
    // The subtitle joins the category and the threshold text with a middle dot, and the accessible
    // name adds the display name.
    EXPECT_EQ(raised.subtitle, "Storage \u00B7 Alert above 40\u00B0C, clears below 35.5\u00B0C");
    EXPECT_EQ(raised.bellSymbol, "bell.badge.fill");
    EXPECT_EQ(raised.bellTint, ColorRole::red);
    EXPECT_EQ(raised.accessibleName, "Change the temperature alert for Composite (nvme): Alert "
                                     "above 40\u00B0C, clears below 35.5\u00B0C");
    EXPECT_EQ(raised.aboveText, "40");
    EXPECT_EQ(raised.clearBelowText, "35.5");
    EXPECT_TRUE(raised.removable);
    // Without a raised alert, the bell is the plain filled bell in accent, not the red badge.
    const auto quiet = Dashboard::sensorAlertMark(second, "Storage", set, alerts);
    EXPECT_FALSE(quiet.raised);
    EXPECT_EQ(quiet.bellSymbol, "bell.fill");
    EXPECT_EQ(quiet.bellTint, ColorRole::accent);
    // None set: the editor suggests a little above where it runs now, within what may be set.
    struct Suggestion {
        double now;
        const char* above;
        const char* clear;
    };
    // With no threshold set for the CPU sensor, the suggested clear value is always 5 below the
    // suggested alert value. A reading of 58.6 gives 70; a low reading or NaN gives the floor of
    // 50; 145 is capped at 150, the top of the allowed range.
    for (const Suggestion& c :
         {Suggestion{58.6, "70", "65"}, Suggestion{20, "50", "45"}, Suggestion{145, "150", "145"},
          Suggestion{std::nan(""), "50", "45"}}) {
        ThermalSensor hot = cpu;
        hot.temperature = c.now;
        const auto none = Dashboard::sensorAlertMark(hot, "CPU", set, alerts);
        EXPECT_EQ(none.aboveText, c.above) << c.now;
        EXPECT_EQ(none.clearBelowText, c.clear) << c.now;
        EXPECT_EQ(none.subtitle, "CPU");
        EXPECT_EQ(none.bellSymbol, "bell");
        EXPECT_EQ(none.accessibleName, "Set a temperature alert for Tctl (k10temp)");
        EXPECT_FALSE(none.removable);
    }
}

// Checks that thresholdFromFields returns a threshold or an error message.
TEST(Dashboard, AlertFieldsReadAsAThresholdOrSayWhyNot) {
    struct Case {
        const char* above;
        const char* clear;
        std::variant<TemperatureThreshold, std::string> result;
    };
    const std::string notANumber = "Enter the temperatures in \u00B0C";
    // Spaces are trimmed and a comma counts as the decimal point. One leading plus is allowed. An
    // empty or blank clear field defaults to 5 below, so 72.5 gives 67.5. Doubled signs, letters,
    // units or an empty alert field give the number message. A clear value not below the alert
    // value gives the order message. 400 falls outside 0 to 150.
    const Case cases[] = {
        {"70", "65", TemperatureThreshold{"s", 70, 65}},
        {" 72,5 ", "", TemperatureThreshold{"s", 72.5, 67.5}},
        {"70", " ", TemperatureThreshold{"s", 70, 65}},
        {"+70", "+64.5", TemperatureThreshold{"s", 70, 64.5}},
        {"++70", "", notANumber},
        {"", "65", notANumber},
        {"hot", "65", notANumber},
        {"70", "6o", notANumber},
        {"70C", "65", notANumber},
        {"70", "75", std::string("The alert must clear below the temperature that raises it")},
        {"400", "", std::string("The alert temperature must be between 0\u00B0C and 150\u00B0C")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dashboard::thresholdFromFields("s", c.above, c.clear), c.result)
            << c.above << " / " << c.clear;
    }
}

// The pills are the five built-in presets followed by the custom curves; a sixth pill, Manual RPM,
// is added only while the manual selection is active.
TEST(Dashboard, PresetPillsAndTheManualPill) {
    const CustomCurvePreset quiet(Uuid::random(), "Quiet", TargetSensorBinding::cpuAverage,
                                  {{Uuid::random(), 40, 20}}, true);
    const auto builtin =
        Dashboard::presetPills(ActivePresetSelection::builtin(BuiltinPresetType::turbo), {quiet});
    ASSERT_EQ(builtin.size(), 6U) << "five built-in, one custom, no manual pill";
    EXPECT_TRUE(builtin[3].active);
    EXPECT_EQ(builtin[3].title, "Turbo");
    EXPECT_EQ(builtin[5].title, "Quiet");
    EXPECT_EQ(builtin[5].activeFill, ColorRole::indigo);
    EXPECT_FALSE(builtin[5].active);

    // Selecting the custom curve by id marks only its pill active, and exactly one pill is active.
    const auto custom = Dashboard::presetPills(ActivePresetSelection::custom(quiet.id), {quiet});
    EXPECT_TRUE(custom[5].active);
    EXPECT_EQ(std::count_if(custom.begin(), custom.end(), [](auto& p) { return p.active; }), 1);

    const auto manual = Dashboard::presetPills(ActivePresetSelection::manualFixed(), {quiet});
    ASSERT_EQ(manual.size(), 7U);
    EXPECT_EQ(manual.back().title, "Manual RPM");
    EXPECT_EQ(manual.back().symbol, "slider.horizontal.3");
    EXPECT_EQ(manual.back().activeFill, ColorRole::teal);
    EXPECT_TRUE(manual.back().active);
}

// Checks the figures on a fan card.
TEST(Dashboard, FanCardFigures) {
    FanInfo fan;
    fan.id = 1;
    fan.name = "Right Fan";
    fan.currentRPM = 2149.6F;
    fan.minRPM = 1200;
    fan.maxRPM = 6000;
    fan.targetRPM = 3360;
    fan.mode = FanMode::manual;
    const auto card = Dashboard::fanCard(fan, ActivePresetSelection::manualFixed(), grouped);
    // 2149.6 is rounded to 2150 before the fixture's grouping adds the comma.
    EXPECT_EQ(card.speedText, "2,150");
    // The percentage is the target's place between min and max: (3360 - 1200) / (6000 - 1200) =
    // 2160 / 4800 = 45%.
    EXPECT_EQ(card.targetText, "Target 3,360 (45%)");
    EXPECT_EQ(card.minText, "Min 1,200");
    EXPECT_EQ(card.maxText, "Max 6,000");
    EXPECT_EQ(card.badge, "Manual");
    EXPECT_EQ(card.tint, ColorRole::teal);
    EXPECT_FALSE(card.animatesExternalChanges);

    fan.mode = FanMode::automatic;
    fan.maxRPM = 0; // a fan that reports no maximum still gets a usable slider
    const auto automatic = Dashboard::fanCard(
        fan, ActivePresetSelection::builtin(BuiltinPresetType::automatic), grouped);
    EXPECT_EQ(automatic.badge, "Auto");
    EXPECT_EQ(automatic.tint, ColorRole::blue);
    // With a max of 0, the slider's upper bound becomes min + 1 = 1201, so the range is never
    // empty.
    EXPECT_EQ(automatic.upper, 1201);
    EXPECT_TRUE(automatic.animatesExternalChanges);
}

// Checks the choices a fan may follow and the index a fan's own assignment selects.
TEST(Dashboard, WhatAFanFollowsAndTheChoicesOfIt) {
    const CustomCurvePreset curve(Uuid::random(), "Case fans", TargetSensorBinding::cpuAverage, {},
                                  true);
    const auto balanced = ActivePresetSelection::builtin(BuiltinPresetType::balanced);
    const auto choices = Dashboard::fanFollowChoices(balanced, {curve}, 1500);
    std::vector<std::string> titles;
    for (const auto& choice : choices) {
        titles.push_back(choice.section + " | " + choice.title);
    }
    // The first entry has no section and names the active preset. The built-in, custom and manual
    // groups follow, each entry tagged with its section.
    EXPECT_EQ(titles, (std::vector<std::string>{
                          " | Active preset: Balanced",
                          "Built-in presets | Auto (System)",
                          "Built-in presets | Silent",
                          "Built-in presets | Balanced",
                          "Built-in presets | Turbo",
                          "Built-in presets | Max (Full Blast)",
                          "Custom curves | Case fans",
                          "Manual | Manual speed",
                      }));
    // The first choice carries no assignment, meaning "follow the active selection"; the manual
    // choice carries the speed passed in, here 1500.
    EXPECT_EQ(choices.front().assignment, std::nullopt);
    EXPECT_EQ(choices.back().assignment, FanAssignment::manual(1500));
    EXPECT_EQ(Dashboard::fanFollowChoices(ActivePresetSelection::custom(curve.id), {curve}, 0)
                  .front()
                  .title,
              "Active preset: Case fans");
    EXPECT_EQ(Dashboard::restoreTooltip(false), "Restore System Auto Mode");
    EXPECT_EQ(Dashboard::restoreTooltip(true), "Give this fan back to its driver");

    struct Case {
        const char* name;
        std::optional<FanAssignment> own;
        std::size_t index;
    };
    // A missing assignment selects index 0. Auto and the curve select their own entries. Any
    // manual speed, here 2400 rather than 1500, selects the manual entry. A curve id not in the
    // list falls back to index 0.
    const std::vector<Case> cases{
        {"the active selection", std::nullopt, 0},
        {"its own Auto",
         FanAssignment{ActivePresetSelection::builtin(BuiltinPresetType::automatic), 0}, 1},
        {"its own curve", FanAssignment{ActivePresetSelection::custom(curve.id), 0}, 6},
        {"its own speed, whatever it is", FanAssignment::manual(2400), 7},
        {"a curve no longer listed",
         FanAssignment{ActivePresetSelection::custom(Uuid::random()), 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dashboard::fanFollowIndex(c.own, choices), c.index) << c.name;
    }
}

// A heading is given only where an entry's section differs from the one before it, so repeats get
// "". A section that comes back after another one gets its heading again; entries of no section
// have an empty heading.
TEST(Dashboard, APickersHeadingsStandWhereASectionStarts) {
    struct Case {
        const char* name;
        std::vector<std::string> sections;
        std::vector<std::string> headings;
    };
    const std::vector<Case> cases{
        {"none", {}, {}},
        {"an entry of no section first", {"", "A", "A", "B"}, {"", "A", "", "B"}},
        {"a section that comes back", {"A", "B", "A"}, {"A", "B", "A"}},
        {"all of none", {"", ""}, {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dashboard::pickerHeadings(c.sections), c.headings) << c.name;
    }
}

// Fan 0 has assumed limits and shows the badge. Fan 1's driver limits and fan 2's measured ones
// hide it when idle, and an id not in the list hides it too.
TEST(Dashboard, CalibrationBadge) {
    const std::vector<FanLimitsInfo> limits{
        {0, "CPU Fan", std::nullopt, std::nullopt, FanLimitsSource::assumed, true},
        {1, "GPU Fan", 0.0F, 3000.0F, FanLimitsSource::driver, false},
        {2, "Case Fan", 400.0F, 1800.0F, FanLimitsSource::measured, true},
    };
    FanCalibrationStatus idle;
    EXPECT_TRUE(Dashboard::calibrationBadge(0, limits, idle).shown);
    EXPECT_FALSE(Dashboard::calibrationBadge(1, limits, idle).shown) << "driver limits";
    EXPECT_FALSE(Dashboard::calibrationBadge(2, limits, idle).shown) << "measured already";
    EXPECT_FALSE(Dashboard::calibrationBadge(9, limits, idle).shown) << "unknown fan";

    // While fan 2 is being calibrated, its badge shows with progress 0.4 even though its limits
    // are measured; fan 0 is not marked running.
    const FanCalibrationStatus running{2, true, 0.4, "Measuring\u2026", false};
    const auto measuring = Dashboard::calibrationBadge(2, limits, running);
    EXPECT_TRUE(measuring.shown);
    EXPECT_TRUE(measuring.running);
    EXPECT_DOUBLE_EQ(measuring.fraction, 0.4);
    EXPECT_FALSE(Dashboard::calibrationBadge(0, limits, running).running) << "another fan";
}

// The second gauge comes back NaN although 58 was passed. In the second call the battery gauge is
// NaN although 32 was passed, so figures that are not to be shown are returned as NaN rather than
// as a made-up number. The battery gauge spans 20 to 60.
TEST(Dashboard, OverviewGaugesShowDerivedFiguresAsAbsent) {
    const auto gauges = Dashboard::overviewGauges(61, 58, false, 55, true, 31, true);
    ASSERT_EQ(gauges.size(), 4U);
    EXPECT_EQ(gauges[0].title, "CPU Average");
    EXPECT_TRUE(std::isnan(gauges[1].temperature));
    EXPECT_EQ(gauges[2].temperature, 55);
    EXPECT_EQ(gauges[3].title, "Battery Pack");
    EXPECT_EQ(gauges[3].lower, 20);
    EXPECT_EQ(gauges[3].upper, 60);
    EXPECT_EQ(gauges[3].temperature, 31);
    EXPECT_TRUE(
        std::isnan(Dashboard::overviewGauges(61, 58, true, 55, true, 32, false)[3].temperature))
        << "no battery and no battery sensor: no made-up figure";
}

// Checks filtering and ordering of sensors.
TEST(Dashboard, FilteredSensors) {
    const std::vector<ThermalSensor> sensors{
        sensor("Die A", 50, SensorCategory::cpu),
        sensor("Radeon Edge", 70, SensorCategory::gpu),
        sensor("Die B", 60, SensorCategory::cpu),
        sensor("Pack", 31, SensorCategory::battery),
        sensor("NVMe Composite", 44, SensorCategory::storage),
    };
    const struct {
        const char* name;
        std::optional<SensorCategory> category;
        const char* search;
        std::vector<std::string> expected;
    } cases[] = {
        {"all, by category title then hottest",
         std::nullopt,
         "",
         {"Pack", "Die B", "Die A", "Radeon Edge", "NVMe Composite"}},
        {"spaces filter nothing",
         std::nullopt,
         "  \n ",
         {"Pack", "Die B", "Die A", "Radeon Edge", "NVMe Composite"}},
        {"category title matches", std::nullopt, "gpu", {"Radeon Edge"}},
        {"name, ignoring case", std::nullopt, " die ", {"Die B", "Die A"}},
        {"category chip", SensorCategory::cpu, "", {"Die B", "Die A"}},
        {"chip and text", SensorCategory::cpu, "b", {"Die B"}},
        {"nothing matches", std::nullopt, "fan", {}},
    };
    // Results are grouped by category title alphabetically (Battery, CPU, GPU, Storage), hottest
    // first within a group, so Die B at 60 comes before Die A at 50. Search text is trimmed and
    // lowercased with the given function, matches a name or a category title, and whitespace alone
    // filters nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(names(Dashboard::filteredSensors(sensors, c.category, c.search, lower)),
                  c.expected)
            << c.name;
    }
}

TEST(Dashboard, SensorChipsAndTexts) {
    const std::vector<ThermalSensor> sensors{sensor("Die A", 50, SensorCategory::cpu),
                                             sensor("Die B", 60, SensorCategory::cpu),
                                             sensor("Pack", 31, SensorCategory::battery)};
    // The chips are "All" and then only the categories present. They follow declaration order, so
    // CPU comes before Battery, unlike the title order the sensor list uses.
    const auto chips = Dashboard::sensorChips(sensors, SensorCategory::battery);
    ASSERT_EQ(chips.size(), 3U) << "All, then only the categories present, in declaration order";
    EXPECT_EQ(chips[0].title, "All (3)");
    EXPECT_FALSE(chips[0].selected);
    EXPECT_EQ(chips[1].title, "CPU (2)");
    EXPECT_EQ(chips[2].title, "Battery (1)");
    EXPECT_TRUE(chips[2].selected);
    EXPECT_TRUE(Dashboard::sensorChips(sensors, std::nullopt)[0].selected);

    EXPECT_EQ(Dashboard::sensorsSubtitle(3),
              "Live readings across all 3 hardware temperature channels");
    EXPECT_EQ(Dashboard::channelsHeading(2), "Detected Thermal Channels (2)");
    // Temperatures are written with one decimal; 78 stays primary and 78.1 turns orange, so the
    // orange range starts above 78.
    EXPECT_EQ(Dashboard::sensorTemperatureText(78.04), "78.0 \u00B0C");
    EXPECT_EQ(Dashboard::sensorTemperatureColor(78), ColorRole::primary);
    EXPECT_EQ(Dashboard::sensorTemperatureColor(78.1), ColorRole::orange);
}

} // namespace
} // namespace ventoral

namespace ventoral {
namespace {

// Checks the grid for fan cards.
TEST(FanCardGrid, AsManyColumnsAsFitNoMoreThanThereAreCards) {
    const struct {
        double width;
        std::size_t cards;
        FanCardGrid grid;
    } cases[] = {
        {676, 2, {2, 331}}, // the laptop: side by side, as before
        {676, 1, {1, 676}}, // one card takes the row
        {676, 7, {2, 331}}, // many wrap into rows of two
        {1000, 7, {3, (1000 - 28) / 3.0}},
        {1000, 12, {3, (1000 - 28) / 3.0}},
        {250, 3, {1, 250}}, // narrower than a card: one column, never squeezed to nothing
        {676, 0, {1, 676}},
        {-5, 2, {1, 0}},
    };
    // The columns are capped by the card count, with at least one. Two columns in 676 give (676 -
    // 14) / 2 = 331, so each gap is 14; three in 1000 give (1000 - 28) / 3. Zero cards give one
    // full-width column, and a negative width gives 0.
    for (const auto& c : cases) {
        EXPECT_EQ(Dashboard::fanCardGrid(c.width, c.cards), c.grid) << c.width << " " << c.cards;
    }
}

// Checks the scroll offsets of the sideways strip.
TEST(SidewaysStrip, RevealMovesAsLittleAsItCanAndWheelsScrollEitherAxis) {
    // Offset, viewport, content, item start, item length, margin → offset.
    EXPECT_EQ(Dashboard::revealOffset(0, 300, 800, 100, 80, 8), 0) << "already shown";
    // An item at 500 to 580 with margin 8 needs its far edge at 588 visible: 588 - 300 = 288.
    EXPECT_EQ(Dashboard::revealOffset(0, 300, 800, 500, 80, 8), 288);
    // Scrolled to 400, an item starting at 100 is revealed at 100 - 8 = 92, just before its start.
    EXPECT_EQ(Dashboard::revealOffset(400, 300, 800, 100, 80, 8), 92);
    // 740 + 60 + 8 - 300 = 508 would pass the end, so it is clamped to 800 - 300 = 500.
    EXPECT_EQ(Dashboard::revealOffset(0, 300, 800, 740, 60, 8), 500) << "never past the end";
    EXPECT_EQ(Dashboard::revealOffset(0, 300, 200, 150, 40, 8), 0) << "content that fits";
    // Each 120 wheel units move 48 points, and a negative vertical delta scrolls forward. 100 - 96
    // = 4. When both axes move, the horizontal delta decides: -120 gives 148. 490 + 48 is clamped
    // to 500.
    EXPECT_EQ(Dashboard::wheelOffset(0, 300, 800, 0, -120), 48) << "down scrolls on";
    EXPECT_EQ(Dashboard::wheelOffset(100, 300, 800, 0, 240), 4);
    EXPECT_EQ(Dashboard::wheelOffset(100, 300, 800, -120, 120), 148) << "sideways wins";
    EXPECT_EQ(Dashboard::wheelOffset(490, 300, 800, 0, -120), 500);
}

// Checks how a card is rewritten when the fan's limits are assumed rather than measured.
TEST(FanCardAssumedLimits, NoFigureFromAssumedLimitsReadsAsAMeasurement) {
    // This grouping function adds no separators, so figures appear as "1766".
    const GroupedInteger grouped = [](long long v) { return std::to_string(v); };
    const FanInfo fan{3, "Case Fan 1", 812, 1200, 6500, 1766, FanMode::automatic, false};
    const FanCard card = Dashboard::fanCard(
        fan, ActivePresetSelection::builtin(BuiltinPresetType::automatic), grouped);
    // Positionally, the fan has min 1200, max 6500 and target 1766: (1766 - 1200) / 5300 is about
    // 10.7%, shown as 11%.
    EXPECT_EQ(card.targetText, "Target 1766 (11%)");
    const struct {
        std::optional<double> duty;
        std::string target;
    } cases[] = {{0.32, "Target 1766 (duty 32%)"},
                 {std::nullopt, "Target 1766"},
                 {1.7, "Target 1766 (duty 100%)"}};
    // The duty 0.32 is shown as 32% in place of the limit-based percentage; 1.7 is capped at 100%;
    // no duty drops the parenthesis. Min and max texts are replaced, and the speed text is kept.
    for (const auto& c : cases) {
        const FanCard shown = Dashboard::withAssumedLimits(card, fan, c.duty, grouped);
        EXPECT_EQ(shown.targetText, c.target);
        EXPECT_EQ(shown.minText, "Limits not measured");
        EXPECT_EQ(shown.maxText, "");
        EXPECT_EQ(shown.speedText, card.speedText) << "the speed is measured";
    }
}

} // namespace
} // namespace ventoral

/*
 * Checks the presentation helpers called through Popover, which turn battery, fan, policy, alert
 * and power-telemetry snapshots into text, colour roles and small view models. Most tests run a
 * table of cases through one helper and compare the whole result, using the battery and grouped
 * fixtures from the shared presenter fixtures. No state is shared between tests; each builds its
 * own inputs. The expected strings fix exact formatting, including rounding, signs, thousands
 * separators and Unicode punctuation, so a change in any helper's wording shows up here.
 */
#include "application/ui/PopoverPresenter.h"

#include "tests/application/ui/PresenterFixtures.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace ventoral {
namespace {

using testing::battery;
using testing::grouped;

// Each case pairs a battery snapshot with the accent it should give; the case names record the
// precedence: low power beats charging, charging beats the level, and 20 percent itself is already
// red while 21 reads primary.
TEST(Popover, BatteryAccentColour) {
    const struct {
        const char* name;
        BatteryStateSnapshot battery;
        ColorRole accent;
    } cases[] = {
        {"no battery", battery(false, 0, false, true), ColorRole::secondary},
        {"low power wins over charging", battery(true, 50, true, true, true), ColorRole::orange},
        {"charging", battery(true, 10, true, true), ColorRole::green},
        {"above 20", battery(true, 21, false, false), ColorRole::primary},
        {"at 20", battery(true, 20, false, false), ColorRole::red},
    };
    for (const auto& c : cases) {
        // The case name goes into the failure message so a failing row can be told apart.
        EXPECT_EQ(Popover::batteryAccent(c.battery), c.accent) << c.name;
    }
}

TEST(Popover, VersionAndHealthCapsule) {
    // The given version is used only when the identifier is the app's own and a version is
    // present; a missing version or a foreign identifier both fall back to the fixed "v1.2.2".
    EXPECT_EQ(Popover::versionText("com.tesvane.VentoralController", "0.1.0"), "v0.1.0");
    EXPECT_EQ(Popover::versionText("com.tesvane.VentoralController", std::nullopt), "v1.2.2");
    EXPECT_EQ(Popover::versionText("org.example.Other", "3.0"), "v1.2.2");
    BatteryHealthSnapshot health;
    health.maximumCapacityPercent = 99.2;
    // 99.2 percent capacity gives a capsule of 99; a full 100 percent shows no capsule, and
    // neither does an unknown capacity.
    EXPECT_EQ(Popover::healthCapsule(health), 99);
    health.maximumCapacityPercent = 100;
    EXPECT_EQ(Popover::healthCapsule(health), std::nullopt);
    health.maximumCapacityPercent = std::nullopt;
    EXPECT_EQ(Popover::healthCapsule(health), std::nullopt);
}

TEST(Popover, TheSystemDefaultLine) {
    // Both fans run under "Balanced", but only the first has FanSource::policy, so the expected
    // text counts 1 of 2.
    PolicyStatus status{true, "Balanced", "", {}};
    status.fans = {{0, "GPU", FanSource::policy, "Balanced", 1200.0f},
                   {1, "CPU", FanSource::client, "Balanced", std::nullopt}};
    PolicyStatus none = status;
    // Moving the only policy-run fan to firmware leaves zero fans under the system default.
    none.fans[0].source = FanSource::firmware;
    // A single policy fan checks the singular "fan" and a policy name that itself holds
    // parentheses.
    PolicyStatus one{true, "Max (Full Blast)", "", {{0, "Fan", FanSource::policy, "", {}}}};
    struct Case {
        std::optional<PolicyStatus> status;
        bool leftToIt;
        std::string text;
    };
    // No status gives empty text; a default status gives empty text even with leftToIt set; a
    // count of zero gives empty text unless leftToIt is set, which switches to the "Fans left to"
    // wording.
    const std::vector<Case> cases{
        {std::nullopt, false, ""},
        {PolicyStatus{}, true, ""},
        {status, false, "System default (Balanced) runs 1 of 2 fans"},
        {one, false, "System default (Max (Full Blast)) runs 1 of 1 fan"},
        {none, false, ""}, // it runs none of them now: nothing to say
        {none, true, "Fans left to the system default: Balanced"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Popover::systemDefaultText(c.status, c.leftToIt), c.text) << c.text;
    }
}

TEST(Popover, TheFirstAlertAndHowManyMore) {
    const HealthAlert stalled{AlertKind::fanStalled, "Pump", "Pump has stalled"};
    const HealthAlert hot{AlertKind::temperature, "nvme", "nvme is hot"};
    EXPECT_EQ(Popover::healthAlertText({}), "");
    EXPECT_EQ(Popover::healthAlertText({stalled}), "Pump has stalled");
    // Only the first alert's message is shown; the suffix counts the rest, duplicates included, so
    // three alerts give "(and 2 more)".
    EXPECT_EQ(Popover::healthAlertText({stalled, hot, hot}), "Pump has stalled (and 2 more)");
}

TEST(Popover, CoolingHeaderAndTheCpusColour) {
    const auto automatic = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
    const auto silent = ActivePresetSelection::builtin(BuiltinPresetType::silent);
    CoolingHeader h = Popover::coolingHeader(automatic, false, 42, 2149.6F, 78, 55.5, false);
    EXPECT_EQ(h, (CoolingHeader{ColorRole::blue, 0.12, "Cooling \u00B7 42%", false, "2150 RPM",
                                "CPU 78\u00B0C", ColorRole::secondary, "GPU 56\u00B0C"}));
    // Silent with both flags set gives a teal accent, circle opacity 0.18 and the sim badge, and
    // CPU 79 turns orange.
    h = Popover::coolingHeader(silent, true, 42, 2150, 79, 55, true);
    EXPECT_EQ(h.accent, ColorRole::teal);
    EXPECT_EQ(h.circleOpacity, 0.18);
    EXPECT_TRUE(h.showsSimBadge);
    EXPECT_EQ(h.cpuColor, ColorRole::orange);
    EXPECT_EQ(Popover::coolingHeader(silent, false, 0, 0, 78.4, 0, false).cpuColor,
              ColorRole::orange); // above 78, though it reads 78
    // A temperature that is not there is a dash alone, without a unit.
    const double none = std::numeric_limits<double>::quiet_NaN();
    h = Popover::coolingHeader(silent, false, 0, 0, none, none, false);
    EXPECT_EQ(h.cpuText, "CPU \u2014");
    EXPECT_EQ(h.gpuText, "GPU \u2014");
}

// Each later row changes one input of the first, so the pill appears only on real hardware with at
// least one fan that is not yet authorized.
TEST(Popover, AuthorizationPillNeedsRealFansAndNoAuthorization) {
    const struct {
        bool simulated;
        int fans;
        bool authorized, shown;
    } cases[] = {{false, 2, false, true},
                 {false, 0, false, false}, // fanless outside simulation
                 {true, 2, false, false},
                 {false, 2, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Popover::showsAuthorizationPill(c.simulated, c.fans, c.authorized), c.shown)
            << c.simulated << c.fans << c.authorized;
    }
    // With no message the safety line falls back to the watchdog text; a given message is shown as
    // is.
    EXPECT_EQ(Popover::safetyText(std::nullopt), "Thermal Watchdog Active (Auto Restored)");
    EXPECT_EQ(Popover::safetyText("hot"), "hot");
}

TEST(Popover, PresetPills) {
    // Turbo is the fourth built-in, so only index 3 is active in the loop below.
    const auto pills = Popover::builtinPills(
        ActivePresetSelection::builtin(BuiltinPresetType::turbo), ColorScheme::light);
    ASSERT_EQ(pills.size(), 5u);
    const char* titles[] = {"Auto (System)", "Silent", "Balanced", "Turbo", "Max (Full Blast)"};
    const char* icons[] = {"apple.logo", "leaf.fill", "gauge.with.dots.needle.50percent",
                           "bolt.fill", "wind"};
    for (std::size_t i = 0; i < pills.size(); ++i) {
        EXPECT_EQ(pills[i].title, titles[i]);
        EXPECT_EQ(pills[i].symbol, icons[i]);
        EXPECT_EQ(pills[i].active, i == 3);
    }
    // The active pill fills with full-opacity accent and a white icon; inactive ones use a faint
    // primary fill with an accent icon.
    EXPECT_EQ(pills[3].fill, (RoleColor{ColorRole::accent, 1}));
    EXPECT_EQ(pills[3].iconColor, ColorRole::white);
    EXPECT_EQ(pills[0].fill, (RoleColor{ColorRole::primary, 0.055}));
    EXPECT_EQ(pills[0].iconColor, ColorRole::accent);
    // Under the manual fixed selection no built-in is active, and the dark scheme raises the
    // inactive fill from 0.055 to 0.08.
    EXPECT_EQ(
        Popover::builtinPills(ActivePresetSelection::manualFixed(), ColorScheme::dark)[0].fill,
        (RoleColor{ColorRole::primary, 0.08}));

    const CustomCurvePreset a(Uuid::random(), "Quiet desk", TargetSensorBinding::cpuAverage, {},
                              true);
    const CustomCurvePreset b(Uuid::random(), "Render", TargetSensorBinding::gpuPeak, {}, true);
    // Custom pills follow the order of the given presets, and the one whose id matches the custom
    // selection is active.
    const auto custom =
        Popover::customPills({a, b}, ActivePresetSelection::custom(b.id), ColorScheme::dark);
    ASSERT_EQ(custom.size(), 2u);
    // Inactive in dark: primary fill at 0.07 with an indigo icon; the active one below fills with
    // solid indigo and turns both colours white.
    EXPECT_EQ(custom[0], (PresetPill{"Quiet desk",
                                     "chart.xyaxis.line",
                                     {ColorRole::primary, 0.07},
                                     ColorRole::indigo,
                                     ColorRole::primary,
                                     false}));
    EXPECT_EQ(custom[1], (PresetPill{"Render",
                                     "chart.xyaxis.line",
                                     {ColorRole::indigo, 1},
                                     ColorRole::white,
                                     ColorRole::white,
                                     true}));
}

TEST(Popover, ManualSliderAndItsResetArrow) {
    // With no fans there is no slider to build.
    EXPECT_EQ(Popover::manualSlider({}, ActivePresetSelection::manualFixed(), 0), std::nullopt);
    const FanInfo fan{3, "Left", 2000, 1200, 1200, 2000, FanMode::automatic, false};
    const struct {
        ActivePresetSelection selection;
        bool reset, animates;
        ColorRole value;
    } cases[] = {
        {ActivePresetSelection::builtin(BuiltinPresetType::automatic), false, true,
         ColorRole::secondary},
        {ActivePresetSelection::builtin(BuiltinPresetType::max), true, true, ColorRole::secondary},
        {ActivePresetSelection::manualFixed(), true, false, ColorRole::teal},
        {ActivePresetSelection::custom(Uuid::random()), true, true, ColorRole::secondary},
    };
    // The reset arrow hides only under automatic, external changes animate for every selection but
    // manual fixed, and only manual fixed colours the value teal.
    for (const auto& c : cases) {
        // 1999.5 RPM rounds to "2000 RPM" in the value text.
        const auto s = Popover::manualSlider({fan}, c.selection, 1999.5);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->fanId, 3);
        EXPECT_EQ(s->lower, 1200);
        EXPECT_EQ(s->upper, 1201); // at least one RPM of range
        EXPECT_EQ(s->valueText, "2000 RPM");
        EXPECT_EQ(s->showsReset, c.reset) << c.selection.title();
        EXPECT_EQ(s->animatesExternalChanges, c.animates) << c.selection.title();
        EXPECT_EQ(s->valueColor, c.value) << c.selection.title();
    }
}

TEST(Popover, LowPowerButtonAndFooterMenu) {
    // Off state: leaf symbol, "Off" text, and pressing requests Low Power Mode.
    const auto off = Popover::lowPowerButton(false, false, ColorScheme::light);
    EXPECT_EQ(off.symbol, "leaf.fill");
    EXPECT_EQ(off.tooltip, "Enable Low Power Mode to reduce energy usage");
    EXPECT_EQ(off.stateText, "Off");
    EXPECT_TRUE(off.requests);
    // False as the fourth argument marks Low Power Mode unavailable: the button disables, dims to
    // half opacity and explains why.
    const auto unavailable = Popover::lowPowerButton(false, false, ColorScheme::light, false);
    EXPECT_FALSE(unavailable.enabled);
    EXPECT_EQ(unavailable.opacity, 0.5) << "dimmed";
    EXPECT_EQ(unavailable.tooltip, "Low Power Mode needs power-profiles-daemon or a firmware "
                                   "platform profile, and this computer has neither");
    // Leaving the fourth argument out keeps the button enabled.
    EXPECT_TRUE(Popover::lowPowerButton(false, false, ColorScheme::light).enabled);
    // With both flags set the symbol turns to the battery in black at 0.88, a progress indicator
    // shows, the state text empties and pressing no longer requests the mode.
    const auto on = Popover::lowPowerButton(true, true, ColorScheme::light);
    EXPECT_EQ(on.symbol, "battery.100percent.circle.fill");
    EXPECT_EQ(on.symbolColor, (RoleColor{ColorRole::black, 0.88}));
    EXPECT_EQ(on.tooltip, "Disable Low Power Mode");
    EXPECT_TRUE(on.showsProgress);
    EXPECT_EQ(on.stateText, "");
    EXPECT_FALSE(on.requests);

    // The first flag false offers "Simulate Hardware"; the second true adds the system battery
    // settings item, giving six entries that end in a destructive Quit.
    const auto menu = Popover::footerMenu(false, true);
    std::vector<std::string> titles;
    for (const auto& item : menu) {
        titles.push_back(item.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Cooling & Fans\u2026", "Battery & Power\u2026",
                                                "Menu Bar & Icon\u2026", "Simulate Hardware",
                                                "System Battery Settings\u2026",
                                                "Quit Ventoral Controller"}));
    // Menu items carry the dashboard section they open.
    EXPECT_EQ(menu[1].section, DashboardSection::batteryPower);
    EXPECT_TRUE(menu.back().destructive);
    // Flipping both flags swaps the simulate item for "Use Real Hardware" and drops one item.
    const auto simulated = Popover::footerMenu(true, false);
    EXPECT_EQ(simulated.size(), 5u); // no desktop power settings: no item for them
    EXPECT_EQ(simulated[3].title, "Use Real Hardware");
    EXPECT_EQ(simulated[3].symbol, "cpu");
}

// Collects row ids in order so a whole row layout can be compared in one assertion.
std::vector<std::string> ids(const std::vector<PanelDetailRowModel>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) {
        result.push_back(row.id);
    }
    return result;
}

TEST(Popover, BatteryDetailRowsOnAChargingLaptop) {
    PowerTelemetrySnapshot power;
    power.systemWatts = 18.4;
    power.adapterInputWatts = 62.7;
    power.batteryVolts = 12.61;
    power.batteryAmps = 2.85;
    power.displayWatts = 4.1;
    power.socPackageWatts = 0.05; // below 0.1: not shown
    // Three ports cover a named port, an unnamed one and a negative reading.
    power.usbPorts = {{1, 100, "Dock"}, {2, 99.95, ""}, {3, -2, std::nullopt}};
    power.adapterRatedWatts = 65;
    power.chargingPortType = "USB-C";
    BatteryHealthSnapshot health;
    health.maximumCapacityPercent = 92.5;
    health.maximumCapacityMAh = 4720;
    health.condition = BatteryCondition::normal;
    health.cycleCount = 1214;
    health.temperatureCelsius = 31.64;
    health.uptimeSeconds = 93780;
    // On external power every telemetry row appears except the SoC package, in a fixed order:
    // power rails, USB ports, adapter, electrical readings, then health.
    const auto rows =
        Popover::buildBatteryDetailRows(battery(true, 76, true, true), power, health, grouped);
    EXPECT_EQ(ids(rows),
              (std::vector<std::string>{"sys_w", "in_w", "bat_w", "disp_w", "usb_1", "usb_2",
                                        "usb_3", "adapter_info", "volts", "amps", "health_cap",
                                        "cond", "cycles", "bat_temp", "uptime"}));
    // Looks a row up by id; an unknown id yields a default row, so a missing row fails on its
    // value instead of crashing.
    const auto value = [&rows](const std::string& id) {
        for (const auto& r : rows) {
            if (r.id == id) {
                return r;
            }
        }
        return PanelDetailRowModel{};
    };
    // 12.61 V × 2.85 A = 35.9385 W, shown signed as "+35.9 W" with a positive tint.
    EXPECT_EQ(value("bat_w").value, "+35.9 W");
    EXPECT_EQ(value("bat_w").valueTint, BatteryTintRole::positive);
    EXPECT_EQ(value("usb_1").label, "Dock");
    // 100 W reads without a decimal, while 99.95 W, under 100, keeps one decimal and rounds up to
    // "100.0 W".
    EXPECT_EQ(value("usb_1").value, "100 W");
    // An empty port name falls back to "USB-C Port" plus the port number.
    EXPECT_EQ(value("usb_2").label, "USB-C Port 2");
    EXPECT_EQ(value("usb_2").value, "100.0 W");
    // The negative reading on port 3 shows as 0.0 W.
    EXPECT_EQ(value("usb_3").value, "0.0 W");
    EXPECT_EQ(value("adapter_info").value, "65 W \u00B7 USB-C");
    EXPECT_EQ(value("volts").value, "12.61 V");
    EXPECT_EQ(value("amps").value, "+2.85 A");
    // 92.5 percent rounds to 93, and the mAh figure gets a thousands separator.
    EXPECT_EQ(value("health_cap").value, "93% \u00B7 4,720 mAh");
    EXPECT_EQ(value("cond").valueTint, BatteryTintRole::positive);
    EXPECT_EQ(value("cycles").value, "1,214");
    EXPECT_EQ(value("bat_temp").value, "31.6 \u00B0C");
    // 93780 s = 1 day (86400) + 2 hours (7200) + 3 minutes (180), hence "1d 2h 3m".
    EXPECT_EQ(value("uptime").value, "1d 2h 3m");
}

TEST(Popover, BatteryDetailRowsLeaveOutWhatIsNotThere) {
    PowerTelemetrySnapshot power;
    power.adapterInputWatts = 0.4; // below a watt on battery: no adapter row
    power.adapterRatedWatts = 65;  // not on external power: no adapter details
    power.batteryVolts = 11.4;
    power.batteryAmps = -0.61;
    BatteryHealthSnapshot health;
    health.condition = BatteryCondition::service;
    // In this discharging state only the battery rail, voltage, current, condition and uptime rows
    // remain.
    auto rows =
        Popover::buildBatteryDetailRows(battery(true, 18, false, false), power, health, grouped);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"bat_w", "volts", "amps", "cond", "uptime"}));
    // The minus is U+2212 rather than a hyphen, and a discharge takes the caution tint.
    EXPECT_EQ(rows[0].value, "\u22127.0 W"); // 11.4 V × 0.61 A = 6.954 W
    EXPECT_EQ(rows[0].valueTint, BatteryTintRole::caution);
    // The service condition spells out as "Service Recommended", also in the caution tint.
    EXPECT_EQ(rows[3].value, "Service Recommended");
    EXPECT_EQ(rows[3].valueTint, BatteryTintRole::caution);

    // On external power with nothing known of the adapter: still no adapter row; a rail within
    // a quarter watt reads without a sign.
    power = {};
    // 12 V × 0.01 A = 0.12 W, within the quarter-watt band, so it reads "0.1 W" unsigned with a
    // secondary tint.
    power.batteryVolts = 12;
    power.batteryAmps = 0.01;
    rows = Popover::buildBatteryDetailRows(battery(true, 100, false, true), power, {}, grouped);
    // An empty health snapshot drops every health row, yet the uptime row stays.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"bat_w", "volts", "amps", "uptime"}));
    EXPECT_EQ(rows[0].value, "0.1 W");
    EXPECT_EQ(rows[0].valueTint, BatteryTintRole::secondary);
}

} // namespace
} // namespace ventoral

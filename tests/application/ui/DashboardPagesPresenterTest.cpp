/*
 * Checks the presenters for the battery-and-power page and the menu-bar page, whose static methods
 * turn battery, telemetry, health and display-settings snapshots into row and button models. Each
 * test builds its inputs with the shared battery fixture or by setting snapshot fields, calls one
 * presenter method, and compares the row ids, formatted strings and color or tint roles it
 * returns. The byId and ids helpers split each check in two: ids keeps the order the rows come
 * back in, and byId maps each id to its value and tint so a test can look up a value without
 * depending on where its row stands.
 */
#include "application/ui/BatteryPowerPagePresenter.h"
#include "application/ui/MenuBarPagePresenter.h"
#include "tests/application/ui/PresenterFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace ventoral {
namespace {

using testing::battery;

// Keys each row's value and tint by its id; if two rows shared an id, operator[] would keep only
// the later one.
std::map<std::string, std::pair<std::string, BatteryTintRole>>
byId(const std::vector<PanelDetailRowModel>& rows) {
    std::map<std::string, std::pair<std::string, BatteryTintRole>> out;
    for (const auto& row : rows) {
        out[row.id] = {row.value, row.valueTint};
    }
    return out;
}

// Keeps the ids in the order they were returned, so a test can check both which rows appear and
// their sequence.
std::vector<std::string> ids(const std::vector<PanelDetailRowModel>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(row.id);
    }
    return out;
}

// Checks which electrical rows appear and how absent readings are written. With an empty telemetry
// snapshot the system watts row is a dash; adapter input reads 0.0 W on battery but a dash on
// external power; the adapter row's text and tint follow the connection.
TEST(BatteryPowerPage, ElectricalRows) {
    PowerTelemetrySnapshot bare;
    const struct {
        const char* name;
        BatteryStateSnapshot battery;
        std::string input;
        std::string adapter;
        BatteryTintRole adapterTint;
    } cases[] = {
        {"on battery, no adapter input", battery(true, 50, false, false), "0.0 W", "Disconnected",
         BatteryTintRole::secondary},
        {"on external power, no adapter input", battery(true, 50, true, true), "\u2014",
         "Connected", BatteryTintRole::primary},
    };
    // Each case name is streamed into the failure message, so a failing table row names itself.
    for (const auto& c : cases) {
        const auto rows = byId(BatteryPowerPage::electricalAndAdapterRows(c.battery, bare, {}));
        EXPECT_EQ(rows.at("in_w").first, c.input) << c.name;
        EXPECT_EQ(rows.at("sys_w").first, "\u2014") << c.name;
        EXPECT_EQ(rows.at("adapter"), std::pair(c.adapter, c.adapterTint)) << c.name;
    }
    // With no telemetry, four rows remain, in the order system watts, input, adapter, uptime.
    EXPECT_EQ(
        ids(BatteryPowerPage::electricalAndAdapterRows(battery(true, 50, false, false), bare, {})),
        (std::vector<std::string>{"sys_w", "in_w", "adapter", "uptime"}))
        << "only the rows that are always there";
    // A desktop that lists no power supply: nothing to say of an adapter, and no 0 W figure.
    EXPECT_EQ(
        ids(BatteryPowerPage::electricalAndAdapterRows(battery(false, 100, true, true), bare, {})),
        (std::vector<std::string>{"sys_w", "uptime"}));
    // A rated wattage alone makes knowsAdapter true for the same battery arguments that gave no
    // adapter row just above.
    PowerTelemetrySnapshot rated;
    rated.adapterRatedWatts = 180;
    EXPECT_TRUE(BatteryPowerPage::knowsAdapter(battery(false, 100, true, true), rated))
        << "a desktop whose supply says what it is";

    PowerTelemetrySnapshot full;
    full.systemWatts = 18.4;
    full.adapterInputWatts = 62.7;
    full.socPackageWatts = 6.2;
    full.displayWatts = 4.1;
    // A NaN voltage still produces a volts row, written as a dash rather than as a number.
    full.batteryVolts = std::numeric_limits<double>::quiet_NaN();
    full.batteryAmps = 2.85;
    full.adapterRatedWatts = 65;
    full.chargingPortType = "USB-C";
    full.usbOutputWatts = 0.05;
    BatteryHealthSnapshot health;
    health.uptimeSeconds = 93780;
    const auto rows =
        BatteryPowerPage::electricalAndAdapterRows(battery(true, 76, true, true), full, health);
    // With every reading filled in, nine rows come back, and the optional ones sit between input
    // and uptime.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"sys_w", "in_w", "soc_w", "disp_w", "volts",
                                                   "amps", "adapter", "usb_total", "uptime"}));
    const auto values = byId(rows);
    EXPECT_EQ(values.at("volts").first, "\u2014") << "a voltage that is no number";
    // Rated watts and port type are joined by a middle dot; once the port type is reset, only "65
    // W" remains.
    EXPECT_EQ(values.at("adapter").first, "65 W \u00B7 USB-C");
    EXPECT_EQ(values.at("in_w").first, "62.7 W");
    // Dropping USB output from 0.05 W to 0.04 W removes usb_total, so 0.05 W is the smallest
    // output that still gets a row.
    full.usbOutputWatts = 0.04;
    full.chargingPortType.reset();
    const auto quiet = byId(
        BatteryPowerPage::electricalAndAdapterRows(battery(true, 76, true, true), full, health));
    EXPECT_EQ(quiet.count("usb_total"), 0U) << "under 0.05 W no USB row";
    EXPECT_EQ(quiet.at("adapter").first, "65 W");
}

// Checks the battery health rows, the overview tile and badge, and the low power button, including
// the two-row desktop case.
TEST(BatteryPowerPage, HealthRowsAndOverview) {
    const auto desktop = BatteryPowerPage::batteryHealthRows(battery(false, 0, false, true), {});
    EXPECT_EQ(ids(desktop), (std::vector<std::string>{"charge_lvl", "lpm"}));
    EXPECT_EQ(desktop[0].value, "AC Only");
    EXPECT_EQ(desktop[1].value, "Off");

    BatteryHealthSnapshot health;
    health.designCapacityMAh = 5103;
    health.maximumCapacityMAh = 4720;
    health.maximumCapacityPercent = 92.5;
    health.cycleCount = 214;
    // An infinite temperature is written as a dash, the same as the NaN voltage in the previous
    // test.
    health.temperatureCelsius = std::numeric_limits<double>::infinity();
    health.condition = BatteryCondition::service;
    const auto rows =
        BatteryPowerPage::batteryHealthRows(battery(true, 76, false, false, true), health);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"charge_lvl", "max_pct", "full_mah", "des_mah",
                                                   "cond", "cycles", "temp", "lpm"}));
    const auto values = byId(rows);
    EXPECT_EQ(values.at("charge_lvl").first, "76%");
    EXPECT_EQ(values.at("full_mah").first, "4720 mAh");
    EXPECT_EQ(values.at("cond"),
              std::pair(std::string("Service Recommended"), BatteryTintRole::caution));
    EXPECT_EQ(values.at("temp").first, "\u2014");
    EXPECT_EQ(values.at("lpm").first, "On");

    // Tile color cases: charging wins even at 10% and gives green; on battery, 21% is blue but 20%
    // is red, so 20% is the highest level counted as low; no battery is blue.
    const struct {
        BatteryStateSnapshot battery;
        ColorRole tile;
    } tiles[] = {{battery(true, 10, true, true), ColorRole::green},
                 {battery(true, 21, false, false), ColorRole::blue},
                 {battery(true, 20, false, false), ColorRole::red},
                 {battery(false, 0, false, true), ColorRole::blue}};
    for (const auto& t : tiles) {
        EXPECT_EQ(BatteryPowerPage::overview(t.battery, {}).tileColor, t.tile)
            << t.battery.percentage;
    }
    const auto overview = BatteryPowerPage::overview(battery(true, 50, false, false), health);
    EXPECT_EQ(overview.conditionBadge, "Service Recommended");
    EXPECT_EQ(overview.conditionColor, ColorRole::orange);
    // The overview takes its capacity figure from displayMaximumCapacityPercent, not from the raw
    // maximumCapacityPercent field.
    EXPECT_EQ(overview.maxCapacityPercent, health.displayMaximumCapacityPercent());
    // Default health carries no condition, so the badge is nullopt rather than an empty string.
    EXPECT_EQ(BatteryPowerPage::overview(battery(true, 50, false, false), {}).conditionBadge,
              std::nullopt);

    // When off, the button shows the plain title with an orange symbol; when on, it changes the
    // title and draws the symbol black at 0.88 opacity.
    EXPECT_EQ(BatteryPowerPage::lowPowerButton(false).title, "Low Power Mode");
    EXPECT_EQ(BatteryPowerPage::lowPowerButton(false).symbolColor.role, ColorRole::orange);
    EXPECT_EQ(BatteryPowerPage::lowPowerButton(true).title, "Low Power: On");
    EXPECT_EQ(BatteryPowerPage::lowPowerButton(true).symbolColor,
              (RoleColor{ColorRole::black, 0.88}));
}

// Checks that with() rewrites one settings field, named by field and option value, and returns
// nullopt for an unknown option or for a toggle field.
TEST(MenuBarPage, RowsOptionsAndOneFieldChanged) {
    MenuBarDisplaySettings settings;
    EXPECT_TRUE(MenuBarPage::showsTrioRows(settings));
    const auto classic = MenuBarPage::with(settings, "iconStyle", "fanBlades");
    ASSERT_TRUE(classic);
    EXPECT_FALSE(MenuBarPage::showsTrioRows(*classic));
    // Hiding the trio rows leaves their stored values untouched, so switching the icon style back
    // restores them.
    EXPECT_EQ(classic->trioCenterSlot, settings.trioCenterSlot) << "hidden rows keep their values";
    MenuBarDisplaySettings expected = settings;
    expected.iconStyle = MenuBarIconStyle::fanBlades;
    EXPECT_EQ(*classic, expected) << "only the one field changes";

    EXPECT_EQ(MenuBarPage::with(settings, "trioCenterSlot", "nothing"), std::nullopt);
    EXPECT_EQ(MenuBarPage::with(settings, "showRPM", "true"), std::nullopt)
        << "toggles are no picture rows";
    EXPECT_EQ(MenuBarPage::selected(*MenuBarPage::with(settings, "trioBottomStyle", "arc"),
                                    "trioBottomStyle"),
              "arc");

    // Each option carries the enum's value name and its title() caption; a toggle field has no
    // options.
    const auto bottoms = MenuBarPage::options("trioBottomStyle");
    ASSERT_EQ(bottoms.size(), 3U);
    EXPECT_EQ(bottoms[0].value, "dots");
    EXPECT_EQ(bottoms[0].caption, std::string(title(TrioBottomStyle::dots)));
    EXPECT_TRUE(MenuBarPage::options("showIcon").empty());

    // The tray panel: a picture row whose tiles are the panel each option draws for.
    EXPECT_EQ(MenuBarPage::trayIconPanelRow().title, "Tray icon for");
    const auto panels = MenuBarPage::options("trayIconPanel");
    ASSERT_EQ(panels.size(), 3U);
    EXPECT_EQ(panels[0].caption, "Automatic");
    const auto light = MenuBarPage::with(settings, "trayIconPanel", "lightPanel");
    ASSERT_TRUE(light);
    EXPECT_EQ(light->trayIconPanel, TrayIconPanel::lightPanel);
    EXPECT_EQ(MenuBarPage::selected(*light, "trayIconPanel"), "lightPanel");
    // panelOptionIsDark is true for the dark panel, false for the light one, and nullopt for
    // automatic, which fixes neither.
    EXPECT_EQ(MenuBarPage::panelOptionIsDark("darkPanel"), true);
    EXPECT_EQ(MenuBarPage::panelOptionIsDark("lightPanel"), false);
    EXPECT_EQ(MenuBarPage::panelOptionIsDark("automatic"), std::nullopt);

    // Six readout rows; the checks pin the first and fifth subtitles and the last tint.
    const auto readouts = MenuBarPage::readoutRows();
    ASSERT_EQ(readouts.size(), 6U);
    EXPECT_EQ(readouts[0].subtitle, "Live system wattage (PSTR)");
    EXPECT_EQ(readouts[4].subtitle, "Average CPU die temperature");
    EXPECT_EQ(readouts[5].tint, ColorRole::purple);
}

// Checks the keys for option previews: the fourth argument is the fan percentage to show; the icon
// preview uses point size 22 and the variant preview 23.
TEST(MenuBarPage, MiniatureKeys) {
    MenuBarDisplaySettings settings;
    const PowerTelemetrySnapshot power;
    const auto onBattery = battery(true, 64, false, false);

    const auto icon =
        MenuBarPage::iconStyleMiniatureKey(settings, onBattery, power, 20, false, true);
    EXPECT_EQ(icon.pointSize, 22);
    // A fan percentage of 20 is raised to 35 so the preview's dots show, while 80 passes through
    // unchanged.
    EXPECT_EQ(icon.fanPercentage, 35) << "raised so the dots show";
    EXPECT_TRUE(icon.isDarkAppearance);
    EXPECT_EQ(MenuBarPage::iconStyleMiniatureKey(settings, onBattery, power, 80, true, false)
                  .fanPercentage,
              80);

    const auto smart =
        MenuBarPage::variantMiniatureKey(settings, onBattery, power, 10, false, false);
    EXPECT_EQ(smart.pointSize, 23);
    // The variant preview shows 50% even though 10 was passed.
    EXPECT_EQ(smart.fanPercentage, 50);
    EXPECT_TRUE(smart.isCharging) << "a smart top on battery is shown charging, with its bolt";
    EXPECT_TRUE(smart.isConnectedToPower);
    // Only the smart top forces the charging look on battery; with the percentage top, isCharging
    // stays false.
    auto percentTop = settings;
    percentTop.trioTopStyle = TrioTopBatteryStyle::percentage;
    EXPECT_FALSE(MenuBarPage::variantMiniatureKey(percentTop, onBattery, power, 10, false, false)
                     .isCharging);

    // fanMiniatureRPM raises 900 to 2400 and leaves 3100 unchanged.
    EXPECT_EQ(MenuBarPage::fanMiniatureRPM(900), 2400);
    EXPECT_EQ(MenuBarPage::fanMiniatureRPM(3100), 3100);
}

} // namespace
} // namespace ventoral

/*
 * Checks the Qt models behind the dashboard pages against a real engine, either the shared test
 * Rig or a ScenarioEngine fed JSON sensors. Each test calls model methods and reads the engine's
 * resulting state, or changes the engine and reads what the model now reports, so the models are
 * seen both writing to the engine and following it. DashboardModel owns view state (search,
 * category, preview override) that MenuBarPageModel reads through the dashboard reference it is
 * given, and CurveEditorModel reaches the engine only through an EngineAdapter set with setEngine.
 */
#include "application/ui/DashboardModel.h"

#include "application/engine/ScenarioEngine.h"
#include "application/menubar/TrioMenuBarIconRenderer.h"
#include "application/ui/CurveEditorModel.h"
#include "application/ui/DashboardPagesModel.h"
#include "tests/application/engine/EngineRig.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

using testing::Rig;
using testing::Selection;

// Collects each row's "name" from a page map's "rows" list, keeping the page's order.
QStringList rowNames(const QVariantMap& page) {
    QStringList names;
    for (const QVariant& row : page["rows"].toList()) {
        names << row.toMap()["name"].toString();
    }
    return names;
}

// Deletes every custom preset first so the pill count is known: six pills, with the one saved
// curve last at index 5 and the five before it not custom; index 3 runs turbo.
TEST(DashboardModel, PillsRunTheirPresetsByPosition) {
    Rig rig;
    PanelTheme theme;
    DashboardModel model(*rig.engine, theme);
    while (!rig.engine->customPresets().empty()) {
        rig.engine->deleteCustomPreset(rig.engine->customPresets().front().id);
    }
    const auto curve = testing::testCurve();
    rig.engine->saveCustomPreset(curve);
    ASSERT_EQ(model.presetPills().size(), 6);

    model.selectPill(3);
    EXPECT_EQ(rig.engine->activeSelection(), Selection::builtin(BuiltinPresetType::turbo));
    model.selectPill(5);
    EXPECT_EQ(rig.engine->activeSelection(), Selection::custom(curve.id));
    // Out-of-range indices and built-in pills are ignored by selectPill and deletePill.
    model.selectPill(9); // beyond the list: nothing
    EXPECT_EQ(rig.engine->activeSelection(), Selection::custom(curve.id));
    model.deletePill(2); // a built-in pill cannot be deleted
    EXPECT_EQ(rig.engine->customPresets().size(), 1U);
    model.deletePill(5);
    EXPECT_TRUE(rig.engine->customPresets().empty());

    model.restoreAuto();
    EXPECT_TRUE(rig.engine->activeSelection().isAutomatic());
}

// Default rows come out as Pack, Tctl, junction, edge; the search is trimmed and matches the GPU
// category, a category with no sensors is refused, and the chips are All plus one per category,
// Battery being the fourth.
TEST(DashboardModel, SensorsPageFiltersAndKeepsItsViewStateUntilANewDashboard) {
    ScenarioEngine machine;
    machine.show(R"({"sensors": [
        {"id": "a", "name": "Tctl", "temperature": 61.4, "category": "CPU"},
        {"id": "b", "name": "edge", "temperature": 49.0, "category": "GPU"},
        {"id": "c", "name": "junction", "temperature": 81.0, "category": "GPU"},
        {"id": "d", "name": "Pack", "temperature": 30.0, "category": "Battery"}]})");
    PanelTheme theme;
    DashboardModel model(machine.engine(), theme);
    QSignalSpy changes(&model, &DashboardModel::changed);

    EXPECT_EQ(rowNames(model.sensorsPage()), (QStringList{"Pack", "Tctl", "junction", "edge"}));
    model.setSensorSearchText(QStringLiteral("  GPU "));
    EXPECT_EQ(rowNames(model.sensorsPage()), (QStringList{"junction", "edge"}));
    EXPECT_EQ(model.sensorsPage()["heading"].toString(), "Detected Thermal Channels (2)");
    model.setSensorSearchText({});
    model.setSelectedSensorCategory(QStringLiteral("Battery"));
    EXPECT_EQ(rowNames(model.sensorsPage()), (QStringList{"Pack"}));
    model.setSelectedSensorCategory(QStringLiteral("Fans")); // no such category: kept as it was
    EXPECT_EQ(model.selectedSensorCategory(), "Battery");
    // At least one change signal for each accepted setter.
    EXPECT_GE(changes.count(), 3);

    const QVariantList chips = model.sensorsPage()["chips"].toList();
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0].toMap()["title"].toString(), "All (4)");
    EXPECT_TRUE(chips[3].toMap()["selected"].toBool());

    model.setSensorSearchText(QStringLiteral("pack"));
    model.setPreviewOverrideIsDark(true);
    // resetViewState clears the search, the category and the preview override together.
    model.resetViewState();
    EXPECT_EQ(model.sensorSearchText(), "");
    EXPECT_EQ(model.selectedSensorCategory(), "");
    EXPECT_TRUE(model.previewOverrideIsDark().isNull());
}

// After a forced telemetry poll the rig reports two fans; the speed text uses the current locale's
// number format, and the linked button appears and follows the engine's linked flag.
TEST(DashboardModel, FanCardsAndBanners) {
    Rig rig;
    PanelTheme theme;
    DashboardModel model(*rig.engine, theme);
    rig.engine->pollTelemetry(true);
    const QVariantList cards = model.fanCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].toMap()["speedText"].toString(), QLocale().toString(2150));
    EXPECT_EQ(cards[0].toMap()["badge"].toString(), "Auto");
    ASSERT_TRUE(model.linkedButton().isValid()) << "two fans";
    EXPECT_EQ(model.linkedButton().toMap()["title"].toString(),
              rig.engine->isLinkedManualControl() ? "Linked Fans" : "Independent Fans");
    rig.engine->toggleLinkedManualControl();
    EXPECT_EQ(model.linkedButton().toMap()["title"].toString(),
              rig.engine->isLinkedManualControl() ? "Linked Fans" : "Independent Fans");
    EXPECT_FALSE(model.errorText().isValid());
    EXPECT_FALSE(model.showsAuthorizationBanner());
    // Unknown section keys give an empty title and leave the selected section unchanged.
    EXPECT_EQ(model.sectionTitle("sensors"), "Thermal Matrix");
    EXPECT_EQ(model.sectionTitle("nowhere"), "");

    model.selectSection(QStringLiteral("batteryPower"));
    EXPECT_EQ(rig.engine->selectedDashboardSection(), DashboardSection::batteryPower);
    model.selectSection(QStringLiteral("nowhere"));
    EXPECT_EQ(rig.engine->selectedDashboardSection(), DashboardSection::batteryPower);
}

// The plot size is set before dragging because dragToValues and endDrag work through it. A blank
// name saves a new "Custom Curve", selects it and switches to editing; the second save updates
// that preset with its first point moved to 45 °C.
TEST(CurveEditorModel, SavesOnePresetSelectsItAndFollowsTheSelection) {
    Rig rig;
    EngineAdapter adapter(*rig.engine);
    CurveEditorModel editor;
    editor.setEngine(&adapter);
    editor.setPlotWidth(300);
    editor.setPlotHeight(184);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.points().size(), 4);

    const std::size_t before = rig.engine->customPresets().size();
    editor.setPresetName(QStringLiteral("   "));
    editor.save();
    ASSERT_EQ(rig.engine->customPresets().size(), before + 1);
    const CustomCurvePreset saved = rig.engine->customPresets().back();
    EXPECT_EQ(saved.name, "Custom Curve");
    EXPECT_EQ(rig.engine->activeSelection(), Selection::custom(saved.id));
    EXPECT_TRUE(editor.isEditing());
    editor.dragToValues(0, 45, 20);
    editor.endDrag();
    editor.save();
    ASSERT_EQ(rig.engine->customPresets().size(), before + 1) << "the same preset, updated";
    EXPECT_EQ(rig.engine->customPresets().back().controlPoints.front().temperature, 45);

    auto other = testing::testCurve();
    other.name = "Other";
    rig.engine->saveCustomPreset(other);
    rig.engine->selectPreset(Selection::custom(other.id));
    // The editor follows selections made on the engine directly, like the presenter's
    // followSelection.
    EXPECT_EQ(editor.presetName(), "Other") << "another custom preset selected elsewhere";

    editor.setPresetName(QStringLiteral("working copy"));
    rig.engine->selectPreset(Selection::builtin(BuiltinPresetType::silent));
    EXPECT_EQ(editor.presetName(), "working copy");
    rig.engine->deleteCustomPreset(other.id); // the edited preset goes elsewhere
    // Deleting the edited preset elsewhere resets the editor to a new draft, dropping the working
    // copy's name.
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.presetName(), "Custom Performance");

    // Bindings are indices 0 to 2, with 2 the Neural Engine; an index outside them leaves the
    // binding at 0.
    editor.setSensorBinding(7); // no such binding: refused
    EXPECT_EQ(editor.sensorBinding(), 0);
    editor.setSensorBinding(2);
    EXPECT_TRUE(editor.currentLegend().startsWith("Current Neural Engine (ANE): "));
}

// A binding that only follows the CPU's temperature shows no reading of its own.
TEST(CurveEditorModel, ABindingNothingMeasuresShowsNoReading) {
    // Only the CPU Average binding shows a reading; its value rounds to 62 in the legend.
    Rig rig; // a CPU sensor, no GPU or Neural Engine sensor
    EngineAdapter adapter(*rig.engine);
    CurveEditorModel editor;
    editor.setEngine(&adapter);
    editor.setPlotWidth(300);
    editor.setPlotHeight(184);
    EXPECT_EQ(editor.bindingTitles(),
              (QStringList{"CPU Average", "GPU Peak \u2014 no sensor, follows the CPU",
                           "Neural Engine (ANE) \u2014 no sensor, follows the CPU"}));
    struct Case {
        int binding;
        bool reading;
        QString legend;
    };
    const Case cases[] = {{0, true, "Current CPU Average: 62\u00B0C"},
                          {1, false, "Current GPU Peak: \u2014"},
                          {2, false, "Current Neural Engine (ANE): \u2014"}};
    for (const Case& c : cases) {
        editor.setSensorBinding(c.binding);
        EXPECT_EQ(editor.showsReading(), c.reading) << c.binding;
        EXPECT_EQ(editor.currentLegend(), c.legend) << c.binding;
    }
}

// An editor attached while a custom preset is active opens on it; deletePreset removes it from the
// engine and falls back to a four-point draft with the new-curve save title.
TEST(CurveEditorModel, DeletingWhileEditingStartsANewCurve) {
    Rig rig;
    EngineAdapter adapter(*rig.engine);
    const auto curve = testing::testCurve();
    rig.engine->saveCustomPreset(curve);
    const std::size_t count = rig.engine->customPresets().size();
    rig.engine->selectPreset(Selection::custom(curve.id));
    CurveEditorModel editor;
    editor.setEngine(&adapter);
    ASSERT_TRUE(editor.isEditing()) << "opens on the active custom preset";
    EXPECT_EQ(editor.saveTitle(), "Update & Apply");
    editor.deletePreset();
    EXPECT_EQ(rig.engine->customPresets().size(), count - 1);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.points().size(), 4);
    EXPECT_EQ(editor.saveTitle(), "Save & Apply");
}

// setField takes a field name and a value and changes only that field of the engine's menu bar
// settings; an unknown name or an unknown enum value leaves the settings as they were.
TEST(MenuBarPageModel, RowsWriteOneFieldOfTheEngineSettings) {
    Rig rig;
    PanelTheme theme;
    DashboardModel dashboard(*rig.engine, theme);
    MenuBarPageModel page(*rig.engine, theme, dashboard);
    const MenuBarDisplaySettings before = rig.engine->menuBarSettings();

    page.setField(QStringLiteral("showRPM"), !before.showRPM);
    MenuBarDisplaySettings expected = before;
    expected.showRPM = !before.showRPM;
    EXPECT_EQ(rig.engine->menuBarSettings(), expected);

    page.setField(QStringLiteral("trioCenterSlot"), QStringLiteral("fanPercent"));
    expected.trioCenterSlot = TrioCenterSlot::fanPercent;
    EXPECT_EQ(rig.engine->menuBarSettings(), expected);
    page.setField(QStringLiteral("trioCenterSlot"), QStringLiteral("nowhere")); // refused
    page.setField(QStringLiteral("noSuchField"), true);                         // refused
    EXPECT_EQ(rig.engine->menuBarSettings(), expected);

    EXPECT_TRUE(page.showsTrioRows());
    // The fan-blades style hides the trio rows and has no static miniature; switching back shows
    // the rows with the earlier center slot.
    page.setField(QStringLiteral("iconStyle"), QStringLiteral("fanBlades"));
    EXPECT_FALSE(page.showsTrioRows());
    EXPECT_TRUE(page.iconStyleMiniature(QStringLiteral("fanBlades")).isNull())
        << "the classic fan is drawn spinning by the view";
    page.setField(QStringLiteral("iconStyle"), QStringLiteral("trioRing"));
    EXPECT_EQ(page.trioRows()[1].toMap()["selected"].toString(), "fanPercent")
        << "shown again with the value it had";
}

// The tray's own icon of the engine's state, as the tray draws it.
QImage trayImage(const FanViewModel& engine) {
    // renderFor gives an optional image; an empty one becomes a null QImage so the two comparisons
    // below still work.
    return TrioMenuBarIconRenderer::renderFor(engine.menuBarTrioKey(22, std::nullopt),
                                              engine.screenScale(), std::nullopt,
                                              engine.systemIsDark())
        .value_or(QImage());
}

// A dark preview raises miniatureRevision and redraws the miniatures, while the panel theme and
// the tray icon stay unchanged; resetViewState on the dashboard also clears the page's preview,
// since the page reads it through the dashboard.
TEST(MenuBarPageModel, ThePreviewBackgroundRedrawsTheMiniaturesAndLeavesTheTrayAlone) {
    Rig rig;
    PanelTheme theme;
    DashboardModel dashboard(*rig.engine, theme);
    MenuBarPageModel page(*rig.engine, theme, dashboard);
    const QImage tray = trayImage(*rig.engine);
    const QImage light =
        page.variantMiniature(QStringLiteral("trioBottomStyle"), QStringLiteral("arc"));
    ASSERT_FALSE(light.isNull());
    const int revision = page.miniatureRevision();
    page.setPreviewIsDark(true);
    EXPECT_TRUE(page.previewIsDark());
    EXPECT_GT(page.miniatureRevision(), revision);
    const QImage dark =
        page.variantMiniature(QStringLiteral("trioBottomStyle"), QStringLiteral("arc"));
    EXPECT_NE(dark, light) << "drawn with the dark palette";
    EXPECT_FALSE(theme.dark()) << "the panels' own scheme is untouched";
    EXPECT_EQ(trayImage(*rig.engine), tray) << "and so is the tray's icon";
    dashboard.resetViewState();
    EXPECT_FALSE(page.previewIsDark()) << "a new dashboard follows the scheme again";
}

// Without the hooks the page does not offer start at login; with them, the first hook reads the
// state and the second sets it, returning an error text or nullopt.
TEST(MenuBarPageModel, StartAtLoginReportsWhatFailed) {
    Rig rig;
    PanelTheme theme;
    DashboardModel dashboard(*rig.engine, theme);
    MenuBarPageModel none(*rig.engine, theme, dashboard);
    EXPECT_FALSE(none.offersStartAtLogin());

    bool enabled = false;
    bool fail = false;
    // Both hooks capture enabled and fail by reference, so the test can make the next call fail.
    MenuBarPageModel page(*rig.engine, theme, dashboard,
                          {[&] { return enabled; },
                           [&](bool on) -> std::optional<std::string> {
                               if (fail) {
                                   return "cannot write the entry: disk full";
                               }
                               enabled = on;
                               return std::nullopt;
                           }});
    EXPECT_TRUE(page.offersStartAtLogin());
    page.setStartsAtLogin(true);
    EXPECT_TRUE(page.startsAtLogin());
    EXPECT_TRUE(page.startAtLoginError().isEmpty());
    fail = true;
    // A failing set leaves the reported state as it was and exposes the hook's message.
    page.setStartsAtLogin(false);
    EXPECT_TRUE(page.startsAtLogin()) << "nothing changed";
    EXPECT_EQ(page.startAtLoginError(), "cannot write the entry: disk full");
}

// Checks the low-power button title, the first electrical row (sys_w) and the last health row
// (lpm); toggling must reach the rig's writer exactly once.
TEST(BatteryPowerPageModel, RowsAndTheLowPowerButton) {
    Rig rig;
    PanelTheme theme;
    BatteryPowerPageModel page(*rig.engine, theme);
    EXPECT_EQ(page.lowPowerButton()["title"].toString(), "Low Power Mode");
    const QVariantList rows = page.electricalRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.front().toMap()["id"].toString(), "sys_w");
    EXPECT_EQ(page.healthRows().back().toMap()["id"].toString(), "lpm");
    const int calls = rig.writer.lowPowerCalls;
    page.toggleLowPowerMode();
    EXPECT_EQ(rig.writer.lowPowerCalls, calls + 1) << "the engine was asked to switch it";
}

} // namespace
} // namespace ventoral

import QtQuick
import QtTest
import Ventoral 1.0
import VentoralTest 1.0
import "qrc:/ventoral/views"

Item {
    width: 960
    height: 1500

    Loader {
        id: loader
        active: false
        width: 960
        height: 1500
        sourceComponent: DashboardView {}
    }

    TestCase {
        name: "Dashboard"
        when: windowShown

        function init() {
            Probe.reset();
            while (Engine.customPresets.length > 0) {
                Engine.deleteCustomPreset(Engine.customPresets[0].id);
            }
            Dashboard.selectSection("cooling");
            loader.active = false;
            loader.active = true;
            waitForRendering(loader.item);
        }
        function cleanup() {
            loader.active = false;
        }
        function find(name) {
            const item = findChild(loader.item, name);
            verify(item !== null, "no " + name);
            return item;
        }
        function centre(item) {
            return item.mapToItem(loader.item, item.width / 2, item.height / 2);
        }

        function test_sidebarRowsSelectTheirSection() {
            mouseClick(find("section-sensors"));
            compare(Engine.selectedDashboardSection, "sensors");
            waitForRendering(loader.item);
            verify(findChild(loader.item, "filter") !== null, "the sensors page is shown");
            mouseClick(find("section-cooling"));
            compare(Engine.selectedDashboardSection, "cooling");
        }

        function test_presetPillsSelectTheirPreset() {
            mouseClick(find("pill-2"));
            compare(Engine.activeSelection.builtin, "Balanced");
            Probe.addCurve("Night");
            waitForRendering(loader.item);
            mouseClick(find("pill-5"));
            compare(Engine.activeSelection.kind, "custom");
            compare(Engine.activeSelection.customId, Engine.customPresets[0].id);
            compare(findChild(loader.item, "pill-6"), null, "no manual pill outside manual speed");
        }

        // Seven fans wrap into rows of cards that keep a usable width and never overlap; a
        // long name is cut with its whole text kept for the tooltip.
        function test_manyFansWrapIntoCardsThatKeepTheirWidth() {
            const longName = "Radiator Push-Pull Fan Number Four On The Left Side (corsair-cpro)";
            Probe.showFans(7, longName);
            waitForRendering(loader.item);
            const rects = [];
            for (let i = 0; i < 7; ++i) {
                const card = find("fanCard-" + i);
                verify(card.width >= 300, "card " + i + " is " + card.width + " wide");
                verify(findChild(card, "slider").width >= 200, "slider " + i);
                rects.push(card.mapToItem(loader.item, 0, 0, card.width, card.height));
            }
            for (let a = 0; a < rects.length; ++a) {
                for (let b = a + 1; b < rects.length; ++b) {
                    const r = rects[a], s = rects[b];
                    verify(r.x + r.width <= s.x || s.x + s.width <= r.x ||
                           r.y + r.height <= s.y || s.y + s.height <= r.y,
                           "cards " + a + " and " + b + " overlap");
                }
            }
            const name = findChild(find("fanCard-0"), "name");
            verify(name.truncated, "the long name is cut");
            compare(name.text, longName);
            const card = find("fanCard-0");
            const nameEnd = name.mapToItem(card, name.width, 0).x;
            verify(nameEnd <= card.width - 16, "the name stays inside its card");
        }

        // The capsule is under the active pill from the first frame and slides only when the
        // selection moves.
        function test_theCapsuleSitsUnderTheActivePillAndSlidesOnlyOnAChange() {
            Engine.selectPreset({"kind": "builtin", "builtin": "Turbo"});
            loader.active = false;
            loader.active = true;
            waitForRendering(loader.item);
            const capsule = find("capsule");
            compare(capsule.x, find("pill-3").x, "at the active pill when shown");
            compare(capsule.width, find("pill-3").width);
            mouseClick(find("pill-1"));
            verify(capsule.x > find("pill-1").x, "it slides rather than jumps");
            tryCompare(capsule, "x", find("pill-1").x, 3000);
        }

        function test_aFanSliderSetsItsFanAndShowsTheManualPill() {
            const slider = findChild(find("fanCard-1"), "slider");
            verify(slider !== null);
            mousePress(slider, slider.width - 2, slider.height / 2);
            mouseRelease(slider, slider.width - 2, slider.height / 2);
            compare(Engine.activeSelection.kind, "manualFixed");
            compare(Engine.manualRPM["1"], Engine.fans[1].maxRPM);
            waitForRendering(loader.item);
            compare(find("pill-5").Accessible.name, "Manual RPM");
            mouseClick(find("restoreAuto"));
            verify(Engine.activeSelection.isAutomatic);
        }

        function test_theErrorBannerClosesTheError() {
            Probe.showError("The helper refused the write.");
            waitForRendering(loader.item);
            verify(find("errorBanner").visible);
            mouseClick(find("clearError"));
            verify(Engine.lastErrorMessage === undefined || Engine.lastErrorMessage === null);
        }

        function test_draggingAHandleMovesItsPointAndSortsOnRelease() {
            const plot = find("plot");
            const handle = find("handle-1"); // 55 °C, 40 %
            const from = centre(handle);
            // To 80 °C (past the 75 °C point) and 60 %, in the plot's coordinates.
            const to = plot.mapToItem(loader.item, plot.width * (80 - 25) / 75, plot.height * 0.4);
            mousePress(loader.item, from.x, from.y);
            for (let step = 1; step <= 5; ++step) {
                mouseMove(loader.item, from.x + (to.x - from.x) * step / 5,
                          from.y + (to.y - from.y) * step / 5);
            }
            const editor = find("curveEditor").editor;
            fuzzyCompare(editor.points[1].temperature, 80, 0.5);
            verify(editor.points[2].temperature < editor.points[1].temperature,
                   "no reordering while dragging");
            mouseRelease(loader.item, to.x, to.y);
            const temperatures = editor.points.map(p => Math.round(p.temperature));
            compare(temperatures, [38, 75, 80, 90]);
            fuzzyCompare(editor.points[2].percentage, 60, 0.5);
            verify(editor.points[2].active, "the dragged point stays selected");

            mouseClick(find("saveCurve"));
            compare(Engine.customPresets.length, 1);
            compare(Engine.activeSelection.kind, "custom");
            compare(Engine.activeSelection.customId, Engine.customPresets[0].id);
            compare(Engine.customPresets[0].name, "Custom Performance");
            compare(find("editorTitle").text, "Edit Custom Fan Curve");
            mouseClick(find("saveCurve"));
            compare(Engine.customPresets.length, 1, "a second save updates the same preset");

            mouseClick(find("deleteCurve"));
            compare(Engine.customPresets.length, 0);
            compare(find("editorTitle").text, "Create Custom Fan Curve");
        }

        // A plain click beside a handle moves nothing; the keyboard sets a point exactly.
        function test_aClickIsNoDragAndKeysStepAFocusedPoint() {
            const handle = find("handle-1"); // 55 °C, 40 %
            const editor = find("curveEditor").editor;
            const before = [editor.points[1].temperature, editor.points[1].percentage];
            mouseClick(handle, handle.width / 2 + 5, handle.height / 2);
            compare([editor.points[1].temperature, editor.points[1].percentage], before);
            verify(handle.activeFocus, "the click focuses the point");
            verify(editor.points[1].active, "and selects it");
            keyClick(Qt.Key_Right, Qt.ShiftModifier);
            keyClick(Qt.Key_Up);
            fuzzyCompare(editor.points[1].temperature, before[0] + 0.1, 1e-9);
            fuzzyCompare(editor.points[1].percentage, before[1] + 1, 1e-9);
        }

        function test_theSensorFilter() {
            Dashboard.selectSection("sensors");
            waitForRendering(loader.item);
            const filter = find("filter");
            mouseClick(filter);
            keyClick("g");
            keyClick("p");
            keyClick("u");
            compare(Dashboard.sensorSearchText, "gpu");
            compare(find("heading").text, "Detected Thermal Channels ("
                    + Dashboard.sensorsPage.rows.length + ")");
            verify(Dashboard.sensorsPage.rows.every(r => r.categoryTitle === "GPU"
                                                      || r.name.toLowerCase().includes("gpu")));
            mouseClick(find("clearFilter"));
            compare(Dashboard.sensorSearchText, "");
            mouseClick(find("chip-all"));
            compare(Dashboard.selectedSensorCategory, "");
        }

        function test_aSensorsAlertIsSetFromItsRowAndRemoved() {
            Probe.showSensors();
            Dashboard.selectSection("sensors");
            waitForRendering(loader.item);
            const id = Dashboard.sensorsPage.rows[0].id;
            const row = () => Dashboard.sensorsPage.rows.find(r => r.id === id);
            compare(row().alertText, "");
            mouseClick(find("alert-" + id));
            waitForRendering(loader.item);
            const above = find("alertAbove");
            verify(above.visible, "the editor opens under its row");
            above.text = "hot";
            mouseClick(find("setAlert"));
            compare(find("alertProblem").text, "Enter the temperatures in \u00B0C");
            compare(row().alertText, "");
            // Typed, then a poll refreshes the rows: what was typed stays, and Enter sets it.
            above.text = "";
            above.forceActiveFocus();
            keyClick("9");
            keyClick("0");
            find("alertClearBelow").text = "";
            Probe.showSensors();
            waitForRendering(loader.item);
            compare(find("alertAbove").text, "90");
            above.forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(row().alertText, "Alert above 90\u00B0C, clears below 85\u00B0C");
            waitForRendering(loader.item);
            verify(!find("alertAbove").visible, "the editor closes once set");
            mouseClick(find("alert-" + id));
            waitForRendering(loader.item);
            compare(find("alertAbove").text, "90");
            keyClick(Qt.Key_Escape); // closes, changing nothing
            waitForRendering(loader.item);
            verify(!find("alertAbove").visible, "Escape closes the editor");
            compare(row().alertText, "Alert above 90\u00B0C, clears below 85\u00B0C");
            mouseClick(find("alert-" + id));
            waitForRendering(loader.item);
            mouseClick(find("removeAlert"));
            compare(row().alertText, "");
        }
    }
}

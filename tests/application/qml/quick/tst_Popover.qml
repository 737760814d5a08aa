import QtQuick
import QtQuick.Controls
import QtTest
import Ventoral 1.0
import VentoralTest 1.0
import "qrc:/ventoral/views"

Item {
    width: 400
    height: 900

    Loader {
        id: loader
        active: false
        sourceComponent: MenuBarPopupView {}
    }

    TestCase {
        name: "Popover"
        when: windowShown

        function init() {
            Probe.reset();
            loader.active = false;
            loader.active = true; // a new panel each time, as each opening builds one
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

        function test_presetPillsSelectTheirPreset() {
            mouseClick(find("builtin-2"));
            compare(Engine.activeSelection.builtin, "Balanced");
            mouseClick(find("builtin-4"));
            compare(Engine.activeSelection.builtin, "Max (Full Blast)");
            mouseClick(find("restoreAuto"));
            verify(Engine.activeSelection.isAutomatic);
        }

        function test_customPresetsAreSelectedAndDeletedFromTheirMenu() {
            Probe.addCurve("Night");
            const count = Engine.customPresets.length;
            const last = count - 1;
            waitForRendering(loader.item);
            mouseClick(find("custom-" + last));
            compare(Engine.activeSelection.kind, "custom");
            compare(Engine.activeSelection.customId, Engine.customPresets[last].id);
            mouseClick(find("custom-" + last), 10, 10, Qt.RightButton);
            const menu = find("custom-" + last).menu;
            tryVerify(() => menu.opened);
            const item = menu.itemAt(0);
            compare(item.text, "Delete Preset");
            waitForRendering(item);
            mouseClick(item);
            tryCompare(Engine.customPresets, "length", count - 1);
        }

        function test_theSliderDrivesTheFirstFan() {
            const slider = find("manualSlider");
            mousePress(slider, slider.width - 2, 11);
            mouseRelease(slider, slider.width - 2, 11);
            compare(Engine.activeSelection.kind, "manualFixed");
            compare(Engine.manualRPM["0"], 6000);
            verify(Probe.writes.indexOf("rpm 0 6000") >= 0, Probe.writes.join(", "));
        }

        // The keyboard: Tab goes through the controls in reading order, each ringed while it
        // has the focus; Space and Return do what a click does; arrows move the slider.
        function test_theKeyboardReachesAndWorksEveryControl() {
            const keyOf = (name) => {
                const area = find(name);
                for (let i = 0; i < area.children.length; ++i) {
                    if (area.children[i].activeFocusOnTab) {
                        return area.children[i];
                    }
                }
                return null;
            };
            const first = keyOf("builtin-0");
            verify(first !== null, "a preset pill takes the focus");
            first.forceActiveFocus();
            verify(findChild(first, "focusRing").visible, "the focused pill is ringed");
            keyClick(Qt.Key_Tab);
            verify(keyOf("builtin-1").activeFocus, "Tab goes to the next pill in reading order");
            verify(!findChild(first, "focusRing").visible);
            keyClick(Qt.Key_Space);
            compare(Engine.activeSelection.builtin, "Silent");
            keyClick(Qt.Key_Tab);
            keyClick(Qt.Key_Return);
            compare(Engine.activeSelection.builtin, "Balanced");

            const slider = find("manualSlider");
            slider.forceActiveFocus();
            verify(findChild(slider, "focusRing").visible);
            const before = slider.value;
            keyClick(Qt.Key_End);
            compare(Engine.activeSelection.kind, "manualFixed");
            compare(Engine.manualRPM["0"], 6000);
            keyClick(Qt.Key_Left);
            verify(Engine.manualRPM["0"] < 6000, "an arrow steps it down");

            const dashboard = keyOf("dashboard");
            dashboard.forceActiveFocus();
            keyClick(Qt.Key_Return);
            verify(Probe.actions.indexOf("open cooling") >= 0, Probe.actions.join(", "));
        }

        function test_authorizationPill() {
            Probe.requireAuthorization();
            const pill = find("authorize");
            tryVerify(() => pill.visible);
            waitForRendering(loader.item); // laid out where it will be clicked
            mouseClick(pill);
            compare(Probe.authorizations, 1);
            verify(Engine.isAuthorizing);
            mouseClick(pill); // disabled while authorizing
            compare(Probe.authorizations, 1);
            Probe.finishAuthorization();
            tryVerify(() => !pill.visible);
        }

        function test_theErrorsCloseButtonClearsIt() {
            Probe.showError("The helper went away.");
            tryCompare(Engine, "lastErrorMessage", "The helper went away.");
            mouseClick(find("clearError"));
            verify(Engine.lastErrorMessage === undefined || Engine.lastErrorMessage === null);
        }

        function test_footerOpensTheDashboardInThreeSteps() {
            mouseClick(find("dashboard"));
            compare(Probe.actions, ["dismiss", "open cooling"]);
            compare(Engine.selectedDashboardSection, "cooling");
        }

        function test_footerMenuItems() {
            const expected = [["Battery & Power\u2026", ["dismiss", "open batteryPower"]],
                              ["Menu Bar & Icon\u2026", ["dismiss", "open menuBar"]],
                              ["System Battery Settings\u2026", ["start power-settings"]],
                              ["Quit Ventoral Controller", ["quit"]]];
            for (let i = 0; i < expected.length; ++i) {
                Probe.reset();
                const index = Popover.footerMenu.findIndex(item => item.title === expected[i][0]);
                verify(index >= 0, expected[i][0]);
                Popover.runMenuItem(index);
                compare(Probe.actions, expected[i][1], expected[i][0]);
            }
            const simulated = Engine.isSimulatedMode;
            Popover.runMenuItem(Popover.footerMenu.findIndex(
                item => item.title === "Simulate Hardware" || item.title === "Use Real Hardware"));
            compare(Engine.isSimulatedMode, !simulated);
            Popover.runMenuItem(Popover.footerMenu.findIndex(
                item => item.title === "Simulate Hardware" || item.title === "Use Real Hardware"));
            compare(Engine.isSimulatedMode, simulated);
        }

        function test_theMenuOpensFromTheEllipsis() {
            mouseClick(find("more"));
            const menu = find("footerMenu");
            tryVerify(() => menu.opened);
            compare(menu.count, Popover.footerMenu.length);
            // "&" is shown as itself, not taken for a mnemonic mark.
            const power = Popover.footerMenu.findIndex(item => item.title === "Battery & Power\u2026");
            verify(power >= 0);
            compare(menu.itemAt(power).text, "Battery && Power\u2026");
            menu.close();
        }

        function test_theMenusItemsCarryTheirSymbolsAndOpenAboveTheFooter() {
            mouseClick(find("more"));
            const menu = find("footerMenu");
            tryVerify(() => menu.opened);
            for (let i = 0; i < menu.count; ++i) {
                compare(menu.itemAt(i).symbol, Popover.footerMenu[i].symbol);
                verify(menu.itemAt(i).symbol !== "", Popover.footerMenu[i].title);
                compare(menu.itemAt(i).title, Popover.footerMenu[i].title);
            }
            const quit = menu.itemAt(Popover.footerMenu.findIndex(
                item => item.title === "Quit Ventoral Controller"));
            verify(quit.destructive);
            verify(Qt.colorEqual(quit.look.content, Theme.palette.red));
            verify(menu.y + menu.height <= 0, "the Dashboard row stays uncovered");
            for (let i = 0; i < menu.count; ++i) {
                verify(menu.itemAt(i).implicitWidth <= menu.availableWidth,
                       Popover.footerMenu[i].title + " fits its menu");
            }
            menu.close();
        }

        // The click that dismisses a menu or the info bubble does nothing else.
        function test_theClickThatClosesAMenuDoesNothingElse() {
            mouseClick(find("more"));
            const menu = find("footerMenu");
            tryVerify(() => menu.opened);
            mouseClick(find("builtin-1"));
            tryVerify(() => !menu.visible);
            verify(Engine.activeSelection.isAutomatic, "Silent was not chosen");

            loader.item.showDetails();
            waitForRendering(loader.item);
            const info = find("info");
            mouseClick(info);
            tryVerify(() => info.bubble !== null && info.bubble.opened);
            mouseClick(info);
            tryVerify(() => !info.bubble.visible);
            wait(100);
            verify(!info.bubble.visible, "the second click closes it and leaves it closed");
        }

        function test_aLongCustomNameIsCutInsideItsPill() {
            Probe.addCurve("A very long name for a curve that would never fit its pill at all");
            waitForRendering(loader.item);
            const pill = find("custom-" + (Engine.customPresets.length - 1));
            const title = findChild(pill, "customTitle");
            verify(title.truncated);
            verify(title.mapToItem(pill, title.width, 0).x <= pill.width - 9);
        }

        function test_aTooltipShowsWhileItsAreaIsHovered() {
            const area = find("dashboard");
            compare(findChild(area, "tooltip"), null, "made before it was wanted");
            mouseMove(area, 5, 5);
            const tip = findChild(area, "tooltip");
            verify(tip !== null);
            tryVerify(() => tip.ToolTip.visible);
            compare(tip.ToolTip.text, Popover.texts.dashboardTooltip);
            mouseMove(loader.item, loader.item.width - 2, 2);
            tryVerify(() => !tip.ToolTip.visible);
            mouseMove(area, 5, 5); // the same bubble again
            tryVerify(() => tip.ToolTip.visible);
            let tips = 0;
            for (let i = 0; i < area.children.length; ++i) {
                tips += area.children[i].objectName === "tooltip" ? 1 : 0;
            }
            compare(tips, 1);
        }

        function test_theDetailsRouteSetsAndClearsTheEnginesFlag() {
            verify(!Engine.isPopoverShowingBatteryDetails);
            loader.item.showDetails();
            compare(loader.item.route, "batteryDetails");
            verify(Engine.isPopoverShowingBatteryDetails);
            waitForRendering(loader.item);
            const back = find("back");
            mouseClick(back, 20, back.height / 2);
            compare(loader.item.route, "summary");
            verify(!Engine.isPopoverShowingBatteryDetails);
        }
    }
}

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
        name: "DashboardPages"
        when: windowShown

        function init() {
            Probe.reset();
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
        function showMenuBarPage() {
            Dashboard.selectSection("menuBar");
            waitForRendering(loader.item);
        }

        function test_aReadoutToggleChangesTheSettingsAndTheLabel() {
            showMenuBarPage();
            const row = find("toggle-showRPM");
            const before = Engine.menuBarSettings.showRPM;
            const label = Engine.menuBarLabelText;
            mouseClick(row, row.width - 30, row.height / 2);
            compare(Engine.menuBarSettings.showRPM, !before);
            verify(Engine.menuBarLabelText !== label, "the label follows: " + label);
            mouseClick(row, row.width - 30, row.height / 2);
            compare(Engine.menuBarSettings.showRPM, before);
        }

        function test_theIconStylePictureHidesAndShowsTheTrioRows() {
            showMenuBarPage();
            verify(findChild(loader.item, "picture-trioCenterSlot") !== null);
            const style = find("picture-iconStyle");
            // The second tile is the classic fan.
            mouseClick(style, 24 + 52 + 6 + 26, style.height - 40);
            compare(Engine.menuBarSettings.iconStyle, "fanBlades");
            waitForRendering(loader.item);
            compare(findChild(loader.item, "picture-trioCenterSlot"), null);
            mouseClick(style, 24 + 26, style.height - 40);
            compare(Engine.menuBarSettings.iconStyle, "trioRing");
            waitForRendering(loader.item);
            verify(findChild(loader.item, "picture-trioCenterSlot") !== null);
        }

        function test_thePreviewBackgroundRedrawsTheMiniaturesOnly() {
            showMenuBarPage();
            const preview = find("preview");
            const dark = MenuBarPage.previewIsDark;
            const revision = MenuBarPage.miniatureRevision;
            const themeDark = Theme.dark;
            mouseClick(preview, 60, preview.height / 2);
            compare(MenuBarPage.previewIsDark, !dark);
            verify(MenuBarPage.miniatureRevision > revision);
            compare(Theme.dark, themeDark, "the panels keep the desktop's scheme");
            mouseClick(preview, 60, preview.height / 2);
            compare(MenuBarPage.previewIsDark, dark);
        }

        function test_theBatteryPageLowPowerButton() {
            Dashboard.selectSection("batteryPower");
            waitForRendering(loader.item);
            verify(find("healthRows").rows.length >= 2);
            compare(find("electricalRows").rows[0].label, "System Total (PSTR)");
            const calls = Probe.lowPowerCalls;
            mouseClick(find("lowPowerButton"));
            compare(Probe.lowPowerCalls, calls + 1, "the engine was asked to switch it");
        }
    }
}

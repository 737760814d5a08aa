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
            loader.height = 1500;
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

        // A picture row's choices are reached and chosen from the keyboard, and the page
        // scrolls to whatever the keyboard reaches.
        function test_theKeyboardChoosesPicturesAndThePageFollowsTheFocus() {
            showMenuBarPage();
            const choice = find("option-fanBlades");
            choice.forceActiveFocus();
            verify(findChild(choice, "focusRing").visible);
            keyClick(Qt.Key_Space);
            compare(Engine.menuBarSettings.iconStyle, "fanBlades");
            find("option-trioRing").forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(Engine.menuBarSettings.iconStyle, "trioRing");

            // A short window: the last readout's switch starts below the fold.
            loader.height = 640;
            waitForRendering(loader.item);
            const page = find("settings");
            page.contentY = 0;
            let target = null;
            const stack = [find("toggle-showGPUTemp")];
            while (stack.length && !target) {
                const item = stack.shift();
                target = item.activeFocusOnTab ? item : null;
                for (let i = 0; i < item.children.length; ++i) {
                    stack.push(item.children[i]);
                }
            }
            verify(target !== null, "the readout's switch takes the focus");
            const top = () => page.contentItem.mapFromItem(target, 0, 0).y;
            verify(top() > page.height, "below the fold to begin with");
            target.forceActiveFocus();
            compare(page.contentY, 0, "focus given otherwise than by Tab scrolls nothing");
            // Tab from the control before it.
            target.nextItemInFocusChain(false).forceActiveFocus();
            page.contentY = 0;
            keyClick(Qt.Key_Tab);
            verify(target.activeFocus);
            verify(top() + target.height <= page.contentY + page.height && top() >= page.contentY,
                   "scrolled to the control Tab reached");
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

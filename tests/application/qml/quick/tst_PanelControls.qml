import QtQuick
import QtQuick.Controls
import QtTest
import Ventoral 1.0
import "qrc:/ventoral/views"
import "qrc:/ventoral/views/PanelToolTips.js" as ToolTips

Item {
    width: 400
    height: 300

    PanelCapsuleSlider {
        id: slider
        y: 10
        width: 300
        from: 1000
        to: 6000
        value: 1000
        animateExternalChanges: false
        onMoved: (v) => value = v
    }
    SignalSpy { id: editing; target: slider; signalName: "editingChanged" }
    SignalSpy { id: moved; target: slider; signalName: "moved" }

    PanelDetailRowsView {
        id: rows
        y: 60
        width: 300
        showDividers: true
        rows: [{ id: "a", label: "Cycle Count", value: "214", valueTint: "primary" },
               { id: "b", label: "Condition", value: "Normal", valueTint: "positive" }]
    }

    MouseArea {
        id: tipArea
        property string tipText: "Before"
        x: 320
        y: 10
        width: 60
        height: 30
        hoverEnabled: true
        onContainsMouseChanged: ToolTips.hover(tipArea, containsMouse, () => tipArea.tipText)
    }

    PowerInfoBarView {
        id: infoBar
        y: 200
        width: 300
        state: ({ items: [{ kind: "batteryDischarging", value: "7.4 W", helpText: "Battery" }] })
    }

    TestCase {
        name: "PanelControls"
        when: windowShown

        function test_a_dragAcrossTheSlider() {
            mousePress(slider, 11, 11);
            compare(editing.count, 1);
            compare(editing.signalArguments[0][0], true);
            compare(slider.value, 1000);
            mouseMove(slider, 150, 11);
            compare(slider.value, 3500);
            mouseMove(slider, 289, 11);
            compare(slider.value, 6000);
            mouseMove(slider, 420, 11); // beyond the end
            compare(slider.value, 6000);
            mouseMove(slider, -30, 11);
            compare(slider.value, 1000);
            mouseRelease(slider, -30, 11);
            compare(editing.count, 2);
            compare(editing.signalArguments[1][0], false);
            verify(moved.count >= 5);
            verify(!slider.dragging);
        }

        function test_c_aTooltipFollowsItsTextAndHidesWhenLeft() {
            mouseMove(tipArea, 10, 10);
            const tip = ToolTips.tipOf(tipArea);
            verify(tip !== null);
            tryVerify(() => tip.ToolTip.visible);
            compare(tip.ToolTip.text, "Before");
            tipArea.tipText = "After";
            compare(tip.ToolTip.text, "After");
            mouseMove(tipArea, -200, 10);
            tryVerify(() => !tip.ToolTip.visible);
        }

        function test_d_anInfoCardShowsItsTooltipWhileHovered() {
            const card = infoBar.children[0];
            compare(ToolTips.tipOf(card), null);
            mouseMove(card, card.width / 2, card.height / 2);
            const tip = ToolTips.tipOf(card);
            verify(tip !== null);
            tryVerify(() => tip.ToolTip.visible);
            verify(infoBar.cards[0].tooltip.length > 0);
            compare(tip.ToolTip.text, infoBar.cards[0].tooltip);
            mouseMove(infoBar, infoBar.width / 2, -150);
            tryVerify(() => !tip.ToolTip.visible);
        }

        function valueText(id) {
            return findChild(rows, "value-" + id).text;
        }

        function test_b_copyingShowsCopiedOnTheClickedRowOnly() {
            compare(valueText("a"), "214");
            mouseClick(findChild(rows, "row-a"));
            compare(valueText("a"), "Copied");
            compare(valueText("b"), "Normal");
            mouseClick(findChild(rows, "row-b"));
            compare(valueText("a"), "214");
            compare(valueText("b"), "Copied");
            // A's reset, due first, leaves B's "Copied" alone; B's own ends it.
            tryCompare(findChild(rows, "value-b"), "text", "Normal", 3000);
            compare(valueText("a"), "214");
        }
    }
}

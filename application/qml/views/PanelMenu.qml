import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A menu as the panels draw it, in their scheme, with an edge and a soft shadow. Modal, so
// that the click which dismisses it does nothing else.
Menu {
    id: menu
    readonly property var look: Rules.menu(Theme.dark)
    modal: true
    dim: false
    padding: look.padding
    margins: 6
    // As wide as its widest item.
    implicitWidth: {
        let widest = 160;
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i);
            if (item) {
                widest = Math.max(widest, item.implicitWidth);
            }
        }
        return widest + leftPadding + rightPadding;
    }
    delegate: PanelMenuItem {}
    background: Item {
        implicitWidth: 160
        // The shadow: a few widening, fading outlines under the card.
        Repeater {
            model: Math.round(menu.look.shadowDepth)
            Rectangle {
                required property int index
                readonly property real spread: index + 1
                x: -spread / 2
                y: spread / 2
                width: parent.width + spread
                height: parent.height + spread
                radius: menu.look.cornerRadius + spread / 2
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, (Theme.dark ? 0.22 : 0.09) / spread)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: menu.look.cornerRadius
            color: Theme.controlBackground
            border.width: 1
            border.color: menu.look.edge
        }
    }
}

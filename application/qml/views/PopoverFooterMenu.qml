import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The popover's "ellipsis" menu, made when first asked for: the summary, built on every
// opening, does without Qt Quick Controls.
PanelMenu {
    objectName: "footerMenu"
    Repeater {
        model: Popover.footerMenu
        delegate: PanelMenuItem {
            required property var modelData
            required property int index
            objectName: "menu-" + index
            text: modelData.menuText
            title: modelData.title
            symbol: modelData.symbol
            destructive: modelData.destructive
            onTriggered: Popover.runMenuItem(index)
        }
    }
}

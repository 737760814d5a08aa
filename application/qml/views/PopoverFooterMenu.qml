import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The popover's "ellipsis" menu, made when first asked for: the summary, built on every
// opening, does without Qt Quick Controls.
Menu {
    objectName: "footerMenu"
    Repeater {
        model: Popover.footerMenu
        delegate: MenuItem {
            required property var modelData
            required property int index
            objectName: "menu-" + index
            text: modelData.menuText
            onTriggered: Popover.runMenuItem(index)
        }
    }
}

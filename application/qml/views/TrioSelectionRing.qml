import QtQuick
import Ventoral 1.0

// Pads its content and rings it in the accent colour when selected.
Item {
    id: root
    property bool selected: false
    property real cornerRadius: 7
    default property alias content: holder.data
    readonly property var ring: Rules.selectionRing(selected, cornerRadius, Theme.dark)
    implicitWidth: holder.childrenRect.width + 2 * ring.padding
    implicitHeight: holder.childrenRect.height + 2 * ring.padding
    Item {
        id: holder
        x: root.ring.padding
        y: root.ring.padding
        width: childrenRect.width
        height: childrenRect.height
    }
    Rectangle {
        anchors.fill: parent
        radius: root.ring.cornerRadius
        color: "transparent"
        border.width: root.ring.width
        border.color: root.ring.color
    }
}

import QtQuick
import Ventoral 1.0

// A symbol in a round hover plate; the caller says when it is hovered.
Item {
    id: root
    property string systemName
    property real size: 13
    property bool isHovered: false
    readonly property var look: Rules.actionGlyph(isHovered, Theme.dark)
    implicitWidth: look.frame
    implicitHeight: look.frame
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.look.circle
    }
    SymbolIcon {
        anchors.centerIn: parent
        name: root.systemName
        pointSize: root.size
        color: root.look.foreground
    }
}

import QtQuick
import Ventoral 1.0

// An alert row of the popover, red unless told: a symbol, its text and what may follow it.
Rectangle {
    id: alert
    property color tint: Theme.palette.red
    property alias symbol: alertIcon.name
    property alias text: alertText.text
    property alias textColor: alertText.color
    default property alias trailing: alertTrailing.data
    width: parent ? parent.width : 304
    height: alertRow.implicitHeight + 16
    radius: 8
    color: Theme.fade(tint, 0.12)
    Row {
        id: alertRow
        x: 8
        width: parent.width - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7
        SymbolIcon {
            id: alertIcon
            anchors.verticalCenter: parent.verticalCenter
            pointSize: 11
            color: alert.tint
        }
        PanelLabel {
            id: alertText
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - alertIcon.width - alertTrailing.width - 2 * parent.spacing
            size: 11
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
            maximumLineCount: 4
            elide: Text.ElideNone
        }
        Item {
            id: alertTrailing
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}

import QtQuick
import Ventoral 1.0

// A tinted banner: a symbol, a title over a text (or a message alone), and a control at the end.
Rectangle {
    id: root
    property string symbol
    property real symbolSize: 18
    property color tint: Theme.palette.red
    property real fillOpacity: 0.11
    property real borderOpacity: 0.3
    property string title
    property real titleSize: 13
    property int titleWeight: Font.DemiBold
    property string text
    default property alias trailing: trailingSlot.data
    width: parent ? parent.width : 600
    implicitHeight: Math.max(content.implicitHeight, trailingSlot.height) + 24
    radius: 10
    color: Theme.fade(tint, fillOpacity)
    border.width: 1
    border.color: Theme.fade(tint, borderOpacity)

    SymbolIcon {
        id: icon
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        pointSize: root.symbolSize
        color: root.tint
    }
    Column {
        id: content
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: trailingSlot.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        PanelLabel {
            width: parent.width
            text: root.title
            size: root.titleSize
            font.weight: root.titleWeight
            wrapMode: Text.WordWrap
            maximumLineCount: 4
            elide: Text.ElideNone
        }
        PanelLabel {
            visible: root.text !== ""
            width: parent.width
            text: root.text
            size: 11.5
            color: Theme.palette.secondary
            wrapMode: Text.WordWrap
            maximumLineCount: 4
            elide: Text.ElideNone
        }
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}

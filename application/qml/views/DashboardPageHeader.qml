import QtQuick
import Ventoral 1.0

// A page's title over its subtitle, and an optional control at the trailing end.
Item {
    id: root
    property string title
    property string subtitle
    default property alias trailing: trailingSlot.data
    width: parent ? parent.width : 600
    implicitHeight: Math.max(texts.implicitHeight, trailingSlot.height)

    Column {
        id: texts
        width: root.width - trailingSlot.width - 12
        spacing: 3
        PanelLabel {
            width: parent.width
            text: root.title
            size: 20
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
        }
        PanelLabel {
            width: parent.width
            text: root.subtitle
            size: 12
            color: Theme.palette.secondary
        }
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.verticalCenter: texts.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}

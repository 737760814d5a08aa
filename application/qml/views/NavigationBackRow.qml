import QtQuick
import Ventoral 1.0

// A back button with the page's title, and whatever the page puts at the other end.
Item {
    id: root
    property string title
    signal back()
    default property alias trailing: trailingSlot.data
    readonly property var look: Rules.backRow(button.containsMouse, Theme.dark)

    implicitWidth: parent ? parent.width : 300
    implicitHeight: Math.max(button.height, trailingSlot.childrenRect.height)

    MouseArea {
        id: button
        width: content.implicitWidth + 2 * root.look.paddingH
        height: content.implicitHeight + 2 * root.look.paddingV
        anchors.verticalCenter: parent.verticalCenter
        hoverEnabled: true
        onClicked: root.back()
        KeyActivator { radius: 7; onActivated: root.back() }
        Accessible.role: Accessible.Button
        Accessible.name: root.title
        Accessible.onPressAction: root.back()
        Rectangle {
            anchors.fill: parent
            radius: root.look.cornerRadius
            color: root.look.background
        }
        Row {
            id: content
            anchors.centerIn: parent
            spacing: root.look.spacing
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.look.symbol
                pointSize: root.look.symbolPointSize
                color: Theme.palette.primary
            }
            PanelLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                size: root.look.titlePointSize
                font.weight: Font.DemiBold
            }
        }
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}

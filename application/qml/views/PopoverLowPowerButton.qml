import QtQuick
import Ventoral 1.0
import "PanelToolTips.js" as ToolTips

// Low Power Mode on or off, on both routes of the popover.
MouseArea {
    id: root
    readonly property var look: Popover.lowPowerButton
    readonly property color ink: look.on ? Qt.rgba(0, 0, 0, 0.88) : Theme.palette.primary
    width: parent ? parent.width : 304
    height: row.implicitHeight + 13
    hoverEnabled: true
    // Without a Low Power Mode to switch it stays, dimmed, to say why on hover.
    opacity: look.opacity
    onClicked: Popover.toggleLowPowerMode()
    KeyActivator { radius: 10; onActivated: Popover.toggleLowPowerMode() }
    Accessible.role: Accessible.Button
    Accessible.name: Popover.texts.lowPowerTitle
    Accessible.description: look.tooltip
    Accessible.onPressAction: Popover.toggleLowPowerMode()
    onContainsMouseChanged: ToolTips.hover(root, containsMouse, () => root.look.tooltip)

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: root.look.fill
    }
    Row {
        id: row
        x: 10
        width: parent.width - 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        SymbolIcon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            name: root.look.symbol
            pointSize: 12.5
            color: root.look.symbolColor
        }
        PanelLabel {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            text: Popover.texts.lowPowerTitle
            size: 11.5
            font.weight: Font.DemiBold
            color: root.ink
        }
        Item {
            width: Math.max(0, row.width - icon.width - title.width - state.width - 3 * row.spacing)
            height: 1
        }
        Item {
            id: state
            anchors.verticalCenter: parent.verticalCenter
            width: root.look.showsProgress ? 16 : capsule.width
            height: 16
            Loader { // made only while it turns: a control costs more to build than the rest
                active: root.look.showsProgress
                anchors.fill: parent
                source: "PanelBusyIndicator.qml"
            }
            Rectangle {
                id: capsule
                visible: !root.look.showsProgress
                anchors.verticalCenter: parent.verticalCenter
                width: stateText.implicitWidth + 14
                height: stateText.implicitHeight + 4
                radius: height / 2
                color: Theme.fade(root.ink, 0.12)
                PanelLabel {
                    id: stateText
                    anchors.centerIn: parent
                    text: root.look.stateText
                    size: 10.5
                    font.bold: true
                    color: root.ink
                }
            }
        }
    }
}

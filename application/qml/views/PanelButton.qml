import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A push button: bordered (the default), prominent (accent fill, white content) or borderless;
// destructive draws its content in red.
MouseArea {
    id: root
    property string title
    property string symbol
    property color symbolColor: destructive ? Theme.palette.red
                                            : prominent ? "white" : Theme.palette.primary
    property real size: 12
    property int weight: Font.Medium
    property bool prominent: false
    property bool borderless: false
    property bool destructive: false
    property bool busy: false
    property string tooltip
    implicitWidth: row.implicitWidth + (borderless ? 4 : 20)
    implicitHeight: Math.max(row.implicitHeight + 10, 26)
    hoverEnabled: true
    activeFocusOnTab: true
    Keys.onSpacePressed: if (enabled) root.clicked(null)
    Keys.onReturnPressed: if (enabled) root.clicked(null)
    Accessible.role: Accessible.Button
    Accessible.name: title !== "" ? title : tooltip
    Accessible.onPressAction: if (enabled) root.clicked(null)
    ToolTip.visible: tooltip !== "" && containsMouse
    ToolTip.delay: 600
    ToolTip.text: tooltip

    Rectangle {
        anchors.fill: parent
        visible: !root.borderless
        radius: 7
        color: root.prominent ? Theme.fade(Theme.palette.accent, root.pressed ? 0.8 : 1)
                              : Theme.fade(Theme.palette.primary, root.pressed ? 0.12
                                                                : root.containsMouse ? 0.08 : 0.05)
        border.width: root.activeFocus ? 2 : root.prominent ? 0 : 1
        border.color: root.activeFocus ? Theme.fade(Theme.palette.accent, 0.7)
                                       : Theme.fade(Theme.palette.primary, 0.12)
    }
    Rectangle {
        anchors.fill: parent
        visible: root.borderless && root.activeFocus
        radius: 5
        color: "transparent"
        border.width: 2
        border.color: Theme.fade(Theme.palette.accent, 0.7)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        opacity: root.enabled ? 1 : 0.5
        BusyIndicator {
            visible: root.busy
            running: root.busy
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        SymbolIcon {
            visible: root.symbol !== "" && !root.busy
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            pointSize: root.size
            color: root.symbolColor
        }
        PanelLabel {
            visible: root.title !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            size: root.size
            font.weight: root.weight
            color: root.destructive ? Theme.palette.red
                                    : root.prominent ? "white" : Theme.palette.primary
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A mock menu bar showing the status item as the current settings draw it, on a dark or a
// light desktop.
Item {
    id: root
    property bool isDarkBackground: true
    readonly property var colors: Rules.preview(isDarkBackground)
    readonly property var trioImage: (Engine.trioImageRevision,
                                      Engine.menuBarTrioImage(22, isDarkBackground))
    readonly property var item: Rules.previewStatusItem(Engine.menuBarSettings,
                                                        trio.hasImage, Engine.menuBarLabelText)

    width: parent ? parent.width : 480
    implicitHeight: 44

    GradientPlate {
        anchors.fill: parent
        radius: 12
        startColor: root.colors.backgroundTopLeading
        endColor: root.colors.backgroundBottomTrailing
        borderColor: Theme.fade(Theme.palette.primary, 0.10)
        borderWidth: 1
    }
    Row {
        id: bar
        x: 14
        width: parent.width - 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        MouseArea {
            id: appearance
            width: buttonContent.implicitWidth + 18
            height: buttonContent.implicitHeight + 9
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            onClicked: root.isDarkBackground = !root.isDarkBackground
            KeyActivator {
                objectName: "appearanceKey"
                radius: height / 2
                onActivated: root.isDarkBackground = !root.isDarkBackground
            }
            Accessible.role: Accessible.Button
            Accessible.name: root.colors.buttonText
            ToolTip.visible: containsMouse
            ToolTip.delay: 600
            ToolTip.text: root.colors.buttonTooltip
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: root.colors.buttonCapsule
            }
            Row {
                id: buttonContent
                anchors.centerIn: parent
                spacing: 5
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.colors.buttonSymbol
                    pointSize: 10
                    color: root.colors.buttonForeground
                }
                PanelLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.colors.buttonText
                    size: 11
                    font.weight: Font.Medium
                    color: root.colors.buttonForeground
                }
            }
        }
        Item {
            width: Math.max(0, bar.width - appearance.width - status.width - tray.width
                            - 3 * bar.spacing)
            height: 1
        }
        Item {
            id: status
            width: statusContent.implicitWidth + 18
            height: statusContent.implicitHeight + 8
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: root.colors.statusItemBackground
            }
            Row {
                id: statusContent
                anchors.centerIn: parent
                spacing: 4
                SpinningFanGlyphView {
                    visible: root.item.icon === "spinningFan"
                    anchors.verticalCenter: parent.verticalCenter
                    rpm: Engine.averageRPM
                    minRPM: Engine.averageMinRPM
                    maxRPM: Engine.averageMaxRPM
                    pointSize: 16
                    color: root.colors.label
                }
                ImageItem {
                    id: trio
                    visible: root.item.icon === "trioImage"
                    anchors.verticalCenter: parent.verticalCenter
                    width: visible ? 22 : 0
                    height: 22
                    image: root.trioImage
                }
                SymbolIcon {
                    visible: root.item.icon === "fallbackGlyph"
                    anchors.verticalCenter: parent.verticalCenter
                    name: "fanblades.fill"
                    pointSize: 16
                    color: root.colors.label
                }
                PanelLabel {
                    visible: root.item.showsLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: Engine.menuBarLabelText
                    size: 12.5
                    font.weight: Font.Medium
                    color: root.colors.label
                }
            }
        }
        Row {
            id: tray
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "wifi"
                pointSize: 12
                color: root.colors.secondary
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "switch.2"
                pointSize: 12
                color: root.colors.secondary
            }
            PanelLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: root.colors.clockText
                size: 12
                font.weight: Font.Medium
                color: root.colors.secondary
            }
        }
    }
}

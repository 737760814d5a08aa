import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The dashboard's sidebar: who we are, one row per section, and the hardware's state.
Item {
    id: root
    property bool windowActive: true
    readonly property var trioImage: (Engine.trioImageRevision,
                                      Engine.menuBarTrioImage(22, Theme.dark))

    MaterialBackground {
        anchors.fill: parent
        translucent: true
    }
    Column {
        id: top
        x: 12
        width: parent.width - 24
        spacing: 0
        Item { width: 1; height: 44 }
        Row {
            x: 6
            spacing: 9
            Item {
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                ImageItem {
                    id: trio
                    anchors.fill: parent
                    image: root.trioImage
                }
                Rectangle {
                    visible: !trio.hasImage
                    anchors.fill: parent
                    radius: 6
                    color: Theme.fade(Theme.palette.blue, 0.16)
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "fanblades.fill"
                        pointSize: 13
                        color: Theme.palette.blue
                    }
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                PanelLabel {
                    text: Dashboard.texts.windowTitle
                    size: 13
                    font.weight: Font.DemiBold
                }
                PanelLabel {
                    text: Dashboard.identitySubtitle
                    size: 10.5
                    color: Theme.palette.secondary
                }
            }
        }
        Item { width: 1; height: 18 }
        Column {
            width: parent.width
            spacing: 4
            Repeater {
                model: Dashboard.sidebarRows.length
                delegate: MouseArea {
                    id: sectionRow
                    required property int index
                    readonly property var row: Dashboard.sidebarRows[index]
                    objectName: "section-" + row.section
                    width: parent.width
                    height: 34
                    hoverEnabled: true
                    activeFocusOnTab: true
                    onClicked: Dashboard.selectSection(row.section)
                    Keys.onSpacePressed: Dashboard.selectSection(row.section)
                    Keys.onReturnPressed: Dashboard.selectSection(row.section)
                    Accessible.role: Accessible.PageTab
                    Accessible.name: row.title
                    Accessible.selected: row.selected
                    Accessible.onPressAction: Dashboard.selectSection(row.section)
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: sectionRow.row.selected ? Dashboard.selectionFill(root.windowActive)
                               : sectionRow.containsMouse ? Theme.fade(Theme.palette.primary, 0.05)
                               : "transparent"
                        border.width: sectionRow.activeFocus ? 1 : 0
                        border.color: Theme.palette.accent
                    }
                    Row {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 9
                        Rectangle {
                            width: 24
                            height: 24
                            radius: 6
                            color: Theme.fade(sectionRow.row.tint, 0.16)
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: sectionRow.row.symbol
                                pointSize: 13
                                color: sectionRow.row.tint
                            }
                        }
                        PanelLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: sectionRow.row.title
                            size: 13
                        }
                    }
                    PanelLabel {
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: sectionRow.row.trailing
                        size: 11.5
                        font.weight: Font.Medium
                        color: sectionRow.row.trailingColor
                    }
                }
            }
        }
    }
    Column {
        x: 12
        width: parent.width - 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 10
        PanelDivider { width: parent.width; opacity: 0.5 }
        Row {
            x: 6
            spacing: 7
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 7.5
                height: 7.5
                radius: 3.75
                color: Dashboard.hardwareFooter.dot
            }
            PanelLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: Dashboard.hardwareFooter.text
                size: 11
                font.weight: Font.Medium
                color: Theme.palette.secondary
                width: Math.min(implicitWidth, 190)
                wrapMode: Text.WordWrap
                maximumLineCount: 2
            }
        }
        PanelButton {
            objectName: "toggleSimulation"
            x: 4
            title: Dashboard.hardwareFooter.buttonTitle
            symbol: Dashboard.hardwareFooter.buttonSymbol
            size: 11
            onClicked: Engine.toggleSimulationMode()
        }
    }
}

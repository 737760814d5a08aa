import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The sensors page: every temperature channel, filtered by text and category.
DashboardPage {
    id: root
    readonly property var sensorsPage: Dashboard.sensorsPage
    // The channel whose alert is being set; empty: none.
    property string editingSensor: ""

    DashboardPageHeader {
        title: Dashboard.sectionTitle("sensors")
        subtitle: root.sensorsPage.subtitle
    }

    Rectangle {
        width: filterRow.implicitWidth + 20
        height: 30
        radius: 8
        color: Theme.fade(Theme.palette.primary, 0.1)
        Row {
            id: filterRow
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                pointSize: 12
                color: Theme.palette.secondary
            }
            TextField {
                id: filter
                objectName: "filter"
                anchors.verticalCenter: parent.verticalCenter
                width: 150
                placeholderText: Dashboard.texts.filterPlaceholder
                text: Dashboard.sensorSearchText
                onTextEdited: Dashboard.sensorSearchText = text
                background: null
                color: Theme.palette.primary
                placeholderTextColor: Theme.palette.secondary
                font.pixelSize: 12
                Accessible.name: Dashboard.texts.filterPlaceholder
            }
            PanelButton {
                objectName: "clearFilter"
                visible: Dashboard.sensorSearchText !== ""
                anchors.verticalCenter: parent.verticalCenter
                borderless: true
                symbol: "xmark.circle.fill"
                size: 12
                symbolColor: Theme.palette.secondary
                tooltip: Dashboard.texts.clearFilterTooltip
                onClicked: Dashboard.sensorSearchText = ""
            }
        }
    }

    Flow {
        width: parent.width
        spacing: 6
        Repeater {
            model: root.sensorsPage.chips.length
            delegate: MouseArea {
                id: chip
                required property int index
                readonly property var model: root.sensorsPage.chips[index]
                objectName: "chip-" + (model.category === "" ? "all" : model.category)
                width: chipRow.implicitWidth + 20
                height: 26
                hoverEnabled: true
                activeFocusOnTab: true
                onClicked: Dashboard.selectedSensorCategory = model.category
                Keys.onSpacePressed: Dashboard.selectedSensorCategory = model.category
                Accessible.role: Accessible.RadioButton
                Accessible.name: model.title
                Accessible.checked: model.selected
                Accessible.onPressAction: Dashboard.selectedSensorCategory = model.category
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: chip.model.selected ? Theme.palette.accent
                           : Theme.fade(Theme.palette.primary, chip.containsMouse ? 0.08 : 0.05)
                    border.width: chip.activeFocus ? 1 : 0
                    border.color: Theme.palette.accent
                }
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 5
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.model.symbol
                        pointSize: 11
                        color: chip.model.selected ? "white" : Theme.palette.primary
                    }
                    PanelLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.model.title
                        size: 11.5
                        font.weight: Font.Medium
                        color: chip.model.selected ? "white" : Theme.palette.primary
                    }
                }
            }
        }
    }

    PanelLabel {
        objectName: "heading"
        text: root.sensorsPage.heading
        size: 13
        font.weight: Font.DemiBold
    }

    TrioSettingsGroup {
        Item {
            visible: root.sensorsPage.rows.length === 0
            width: parent.width
            height: visible ? 64 : 0
            PanelLabel {
                objectName: "empty"
                anchors.centerIn: parent
                text: Dashboard.texts.noSensorsMatch
                size: 12.5
                color: Theme.palette.secondary
            }
        }
        Repeater {
            model: root.sensorsPage.rows.length
            delegate: Item {
                id: sensorRow
                required property int index
                readonly property var row: root.sensorsPage.rows[index]
                readonly property bool editing: root.editingSensor === row.id
                width: parent.width
                height: 46 + (editing ? editor.height : 0)
                Accessible.role: Accessible.ListItem
                Accessible.name: row.name + " " + row.temperatureText
                Row {
                    x: 14
                    y: 23 - height / 2
                    spacing: 10
                    Item {
                        width: 20
                        height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: sensorRow.row.symbol
                            pointSize: 12.5
                            color: Theme.palette.blue
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        PanelLabel { text: sensorRow.row.name; size: 12.5 }
                        PanelLabel {
                            objectName: "alertText"
                            text: sensorRow.row.subtitle
                            size: 10.5
                            color: sensorRow.row.alertRaised ? Theme.palette.red
                                                             : Theme.palette.secondary
                        }
                    }
                }
                PanelButton {
                    objectName: "alert-" + sensorRow.row.id
                    anchors.right: temperature.left
                    anchors.rightMargin: 6
                    y: 23 - height / 2
                    borderless: true
                    symbol: sensorRow.row.bellSymbol
                    size: 12
                    symbolColor: sensorRow.row.bellColor
                    tooltip: Dashboard.texts.alertTooltip
                    Accessible.name: sensorRow.row.bellName
                    onClicked: root.editingSensor = sensorRow.editing ? "" : sensorRow.row.id
                }
                PanelLabel {
                    id: temperature
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    y: 23 - height / 2
                    width: 62
                    horizontalAlignment: Text.AlignRight
                    text: sensorRow.row.temperatureText
                    size: 12.5
                    font.weight: Font.DemiBold
                    color: sensorRow.row.temperatureColor
                }
                Column {
                    id: editor
                    visible: sensorRow.editing
                    x: 44
                    y: 46
                    width: parent.width - 58
                    spacing: 6
                    bottomPadding: 10
                    property string problem: ""
                    // Filled once as it opens: the polls that refresh the row leave what is typed.
                    onVisibleChanged: {
                        problem = ""
                        if (visible) {
                            above.text = sensorRow.row.alertAbove
                            clearBelow.text = sensorRow.row.alertClearBelow
                            above.forceActiveFocus()
                            above.selectAll()
                        }
                    }
                    function submit() {
                        problem = Dashboard.setSensorAlert(sensorRow.row.id, above.text,
                                                           clearBelow.text)
                        if (problem === "")
                            root.editingSensor = ""
                    }
                    Keys.onEscapePressed: root.editingSensor = ""
                    Row {
                        spacing: 8
                        PanelLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Dashboard.texts.alertAboveField
                            size: 11.5
                            color: Theme.palette.secondary
                        }
                        PanelTextField {
                            id: above
                            objectName: "alertAbove"
                            width: 60
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            Accessible.name: Dashboard.texts.alertAboveField
                            onAccepted: editor.submit()
                        }
                        PanelLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Dashboard.texts.alertClearField
                            size: 11.5
                            color: Theme.palette.secondary
                        }
                        PanelTextField {
                            id: clearBelow
                            objectName: "alertClearBelow"
                            width: 60
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            Accessible.name: Dashboard.texts.alertClearField
                            onAccepted: editor.submit()
                        }
                        PanelButton {
                            id: save
                            objectName: "setAlert"
                            anchors.verticalCenter: parent.verticalCenter
                            prominent: true
                            title: Dashboard.texts.setAlert
                            onClicked: editor.submit()
                        }
                        PanelButton {
                            objectName: "removeAlert"
                            visible: sensorRow.row.alertRemovable
                            anchors.verticalCenter: parent.verticalCenter
                            destructive: true
                            title: Dashboard.texts.removeAlert
                            onClicked: {
                                Dashboard.removeSensorAlert(sensorRow.row.id)
                                root.editingSensor = ""
                            }
                        }
                    }
                    PanelLabel {
                        objectName: "alertProblem"
                        visible: editor.problem !== ""
                        text: editor.problem
                        size: 11
                        color: Theme.palette.red
                    }
                }
                PanelDivider {
                    visible: sensorRow.index < root.sensorsPage.rows.length - 1
                    anchors.bottom: parent.bottom
                    width: parent.width
                    inset: 44
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The battery and power page: the battery at a glance, where the power goes, its history, the
// pack's health and the electrical readings, and the applications that draw the most.
DashboardPage {
    id: root
    spacing: 14
    readonly property var overview: PowerPage.overview

    DashboardPageHeader {
        title: Dashboard.sectionTitle("batteryPower")
        subtitle: PowerPage.texts.subtitle
        Row {
            spacing: 8
            MouseArea {
                id: lowPower
                objectName: "lowPowerButton"
                readonly property var look: PowerPage.lowPowerButton
                width: lowPowerRow.implicitWidth + 20
                height: 28
                hoverEnabled: true
                activeFocusOnTab: true
                enabled: !look.busy
                // Without a Low Power Mode to switch it stays, dimmed, to say why on hover.
                opacity: look.opacity
                ToolTip.visible: containsMouse && !look.available
                ToolTip.delay: 600
                ToolTip.text: look.unavailableTooltip
                Accessible.description: look.available ? "" : look.unavailableTooltip
                onClicked: PowerPage.toggleLowPowerMode()
                Keys.onSpacePressed: PowerPage.toggleLowPowerMode()
                Accessible.role: Accessible.Button
                Accessible.name: look.title
                Accessible.onPressAction: PowerPage.toggleLowPowerMode()
                Rectangle {
                    anchors.fill: parent
                    radius: 7
                    color: lowPower.look.on ? lowPower.look.onFill
                           : Theme.fade(Theme.palette.primary, lowPower.containsMouse ? 0.10 : 0.06)
                    border.width: lowPower.look.on || lowPower.activeFocus ? 1 : 0
                    border.color: lowPower.activeFocus ? Theme.palette.accent : lowPower.look.onBorder
                }
                Row {
                    id: lowPowerRow
                    anchors.centerIn: parent
                    spacing: 5
                    opacity: lowPower.enabled ? 1 : 0.6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "leaf.fill"
                        pointSize: 12
                        color: lowPower.look.symbolColor
                    }
                    PanelLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: lowPower.look.title
                        size: 12
                        font.weight: Font.Medium
                        color: lowPower.look.on ? lowPower.look.symbolColor : Theme.palette.primary
                    }
                }
            }
            PanelButton {
                objectName: "batterySettings"
                visible: Popover.hasBatterySettings
                title: PowerPage.texts.batterySettings
                symbol: "arrow.up.forward.app"
                onClicked: Popover.openBatterySettings()
            }
        }
    }

    TrioSettingsGroup {
        Column {
            x: 16
            width: parent.width - 32
            topPadding: 14
            bottomPadding: 14
            spacing: 12
            Item {
                width: parent.width
                height: Math.max(overviewRow.implicitHeight, capacity.implicitHeight)
                Row {
                    id: overviewRow
                    spacing: 12
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 34
                        height: 34
                        radius: 9
                        color: Theme.fade(root.overview.tileColor, 0.16)
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: root.overview.symbol
                            pointSize: 16
                            color: root.overview.tileColor
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Row {
                            spacing: 8
                            PanelLabel {
                                objectName: "batteryTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                text: Engine.batteryState.summaryTitle
                                size: 16
                                font.weight: Font.Bold
                            }
                            Rectangle {
                                visible: root.overview.conditionBadge !== undefined
                                         && root.overview.conditionBadge !== null
                                anchors.verticalCenter: parent.verticalCenter
                                width: badge.implicitWidth + 12
                                height: badge.implicitHeight + 4
                                radius: height / 2
                                color: Theme.fade(root.overview.conditionColor, 0.14)
                                PanelLabel {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: parent.visible ? root.overview.conditionBadge : ""
                                    size: 10.5
                                    font.weight: Font.Medium
                                    color: root.overview.conditionColor
                                }
                            }
                        }
                        PanelLabel {
                            text: Engine.batteryState.summarySubtitle
                            size: 12
                            color: Theme.palette.secondary
                        }
                    }
                }
                Column {
                    id: capacity
                    visible: root.overview.maxCapacityPercent !== undefined
                             && root.overview.maxCapacityPercent !== null
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    PanelLabel {
                        anchors.right: parent.right
                        text: capacity.visible ? root.overview.maxCapacityPercent + "%" : ""
                        size: 18
                        font.weight: Font.Bold
                    }
                    PanelLabel {
                        anchors.right: parent.right
                        text: PowerPage.texts.maxCapacity
                        size: 10.5
                        color: Theme.palette.secondary
                    }
                }
            }
            PowerInfoBarView {
                width: parent.width
                state: Engine.powerInfoBar
            }
        }
    }

    TrioSettingsGroup {
        objectName: "flowSection"
        visible: Engine.powerFlow !== undefined && Engine.powerFlow !== null
        title: PowerPage.texts.flowTitle
        footnote: PowerPage.texts.flowDescription
        Item {
            width: parent.width
            height: flow.implicitHeight + 28
            BatteryPowerFlowView {
                id: flow
                x: 16
                y: 14
                width: parent.width - 32
                state: Engine.powerFlow || ({ input: null, destinations: [] })
                sourceCardWidth: 88
                branchCardWidth: 142
            }
        }
    }

    TrioSettingsGroup {
        title: PowerPage.texts.historyTitle
        Item {
            width: parent.width
            height: history.implicitHeight + 28
            PowerHistoryChartView {
                id: history
                x: 16
                y: 14
                width: parent.width - 32
                points: Engine.powerHistory
                measured: PowerPage.historyMeasured
            }
        }
    }

    Row {
        width: parent.width
        spacing: 16
        TrioSettingsGroup {
            width: (parent.width - parent.spacing) / 2
            title: PowerPage.texts.healthTitle
            PanelDetailRowsView {
                objectName: "healthRows"
                width: parent.width
                rows: PowerPage.healthRows
                showDividers: true
            }
        }
        TrioSettingsGroup {
            width: (parent.width - parent.spacing) / 2
            title: PowerPage.texts.electricalTitle
            PanelDetailRowsView {
                objectName: "electricalRows"
                width: parent.width
                rows: PowerPage.electricalRows
                showDividers: true
            }
        }
    }

    TrioSettingsGroup {
        title: PowerPage.texts.appsTitle
        footnote: PowerPage.texts.appsDescription
        HighEnergyAppsListView {
            width: parent.width
            apps: Engine.topEnergyApps
        }
    }
}

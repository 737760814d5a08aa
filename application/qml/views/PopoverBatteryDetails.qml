import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The popover's battery details, its second route. A file of its own: it uses Qt Quick
// Controls, which the summary, shown on every opening, does without.
Column {
    id: details
    // Read once: each read of the map builds it anew.
    readonly property var texts: Popover.texts
    signal summaryRequested()
    spacing: 11
    NavigationBackRow {
        id: back
        objectName: "back"
        width: parent.width
        title: Engine.batteryState.summaryTitle
        onBack: details.summaryRequested()
        MouseArea {
            id: info
            objectName: "info"
            width: infoGlyph.implicitWidth
            height: infoGlyph.implicitHeight
            hoverEnabled: true
            property Popup bubble: null // made when first asked for
            function toggleBubble() {
                if (!bubble) {
                    bubble = infoBubble.createObject(info);
                }
                bubble.opened ? bubble.close() : bubble.open();
            }
            onClicked: toggleBubble()
            KeyActivator { radius: 13; onActivated: info.toggleBubble() }
            Accessible.role: Accessible.Button
            Accessible.name: details.texts.telemetryInfoTitle
            Accessible.onPressAction: toggleBubble()
            PanelActionGlyph {
                id: infoGlyph
                systemName: "info.circle"
                size: 13
                isHovered: info.containsMouse
            }
            Component {
                id: infoBubble
                // Modal: the click that closes it, on the button too, does nothing else.
                Popup {
                    modal: true
                    dim: false
                    focus: true
                    x: info.width - width
                    y: info.height + 4
                    width: 284
                    padding: 12
                    background: Rectangle {
                        radius: 10
                        color: Theme.controlBackground
                        border.width: 1
                        border.color: Theme.separator
                    }
                    contentItem: Column {
                        spacing: 6
                        PanelLabel {
                            text: details.texts.telemetryInfoTitle
                            size: 12.5
                            font.weight: Font.DemiBold
                        }
                        PanelLabel {
                            width: 260
                            text: details.texts.telemetryInfoText
                            size: 11
                            color: Theme.palette.secondary
                            wrapMode: Text.WordWrap
                            maximumLineCount: 8
                            elide: Text.ElideNone
                        }
                    }
                }
            }
        }
    }
    ElidedLabel {
        x: 6
        width: parent.width - 12
        text: Engine.batteryState.summarySubtitle
        size: 11.5
        color: Theme.palette.secondary
    }
    Item {
        visible: Engine.powerFlow !== undefined && Engine.powerFlow !== null
        width: parent.width
        height: visible ? flow.implicitHeight + 4 : 0
        BatteryPowerFlowView {
            id: flow
            y: 2
            width: parent.width
            sourceCardWidth: 64
            branchCardWidth: 98
            state: parent.visible ? Engine.powerFlow : ({ input: null, destinations: [] })
        }
    }
    PowerInfoBarView {
        visible: Engine.powerFlow === undefined || Engine.powerFlow === null
        width: parent.width
        state: Engine.powerInfoBar
    }
    PopoverLowPowerButton { width: parent.width }
    PopoverDivider {}
    // The body, capped at 520 points: scrolled when it is taller.
    Flickable {
        id: capped
        width: parent.width
        height: Math.min(body.implicitHeight, 520)
        contentHeight: body.implicitHeight
        interactive: body.implicitHeight > 520
        clip: interactive
        ScrollBar.vertical: ScrollBar {
            policy: capped.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        Column {
            id: body
            width: capped.width
            spacing: 10
            PanelDetailRowsView {
                width: parent.width
                rows: Popover.detailRows
            }
            Item {
                visible: Engine.topEnergyApps.length > 0
                width: parent.width
                height: 1
                PanelDivider {
                    x: 6
                    width: parent.width - 12
                    opacity: 0.35
                }
            }
            Column {
                visible: Engine.topEnergyApps.length > 0
                width: parent.width
                spacing: 4
                PanelLabel {
                    x: 8
                    text: details.texts.highEnergyImpact
                    size: 11.5
                    font.weight: Font.DemiBold
                    color: Theme.palette.secondary
                }
                HighEnergyAppsListView {
                    width: parent.width
                    apps: Engine.topEnergyApps
                    compact: true
                }
            }
        }
    }
    PopoverDivider {}
    Item {
        width: parent.width
        height: powerDashboard.height
        MouseArea {
            id: powerDashboard
            objectName: "powerDashboard"
            width: dashboardContent.implicitWidth + 16
            height: dashboardContent.implicitHeight + 8
            hoverEnabled: true
            onClicked: Popover.openDashboard("batteryPower")
            KeyActivator { radius: 6; onActivated: Popover.openDashboard("batteryPower") }
            Accessible.role: Accessible.Button
            Accessible.name: details.texts.powerDashboard
            Accessible.onPressAction: Popover.openDashboard("batteryPower")
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Theme.fade(Theme.palette.primary,
                                  powerDashboard.pressed ? 0.14
                                  : powerDashboard.containsMouse ? 0.1 : 0.06)
                border.width: 1
                border.color: Theme.fade(Theme.palette.primary, 0.14)
            }
            Row {
                id: dashboardContent
                anchors.centerIn: parent
                spacing: 5
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chart.xyaxis.line"
                    pointSize: 11.5
                    color: Theme.palette.primary
                }
                PanelLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: details.texts.powerDashboard
                    size: 11.5
                    font.weight: Font.Medium
                }
            }
        }
        MouseArea {
            objectName: "batterySettings"
            visible: Popover.hasBatterySettings
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: settingsText.implicitWidth
            height: settingsText.implicitHeight + 8
            onClicked: Popover.openBatterySettings()
            KeyActivator { radius: 6; onActivated: Popover.openBatterySettings() }
            Accessible.role: Accessible.Button
            Accessible.name: details.texts.batterySettings
            Accessible.onPressAction: Popover.openBatterySettings()
            PanelLabel {
                id: settingsText
                anchors.centerIn: parent
                text: details.texts.batterySettings
                size: 11.5
                font.weight: Font.Medium
                color: Theme.palette.secondary
            }
        }
    }
}

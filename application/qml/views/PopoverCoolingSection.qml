import QtQuick
import Ventoral 1.0
import "PanelToolTips.js" as ToolTips

// The popover's cooling header with its alerts: the watchdog's and the authorization's.
Column {
    id: section
    // The popover's texts, read once per panel.
    required property var texts
    spacing: 9

    MouseArea {
        id: coolingHeader
        width: parent.width
        height: coolingRow.implicitHeight
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        Row {
            id: coolingRow
            x: 4
            width: parent.width - 8
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                color: Theme.fade(Popover.cooling.accent,
                                  Popover.coolingCircleOpacity(coolingHeader.containsMouse))
                SpinningFanGlyphView {
                    anchors.centerIn: parent
                    rpm: Engine.averageRPM
                    minRPM: Engine.averageMinRPM
                    maxRPM: Engine.averageMaxRPM
                    pointSize: 14.5
                    color: Popover.cooling.accent
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32 - tune.width - 2 * parent.spacing
                spacing: 1.5
                Row {
                    spacing: 6
                    PanelLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Popover.cooling.title
                        size: 13.5
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        visible: Popover.cooling.showsSimBadge
                        anchors.verticalCenter: parent.verticalCenter
                        width: sim.implicitWidth + 10
                        height: sim.implicitHeight + 2
                        radius: 4
                        color: Theme.fade(Theme.palette.orange, 0.16)
                        PanelLabel {
                            id: sim
                            anchors.centerIn: parent
                            text: section.texts.simBadge
                            size: 10
                            color: Theme.palette.orange
                        }
                    }
                }
                Row {
                    spacing: 5
                    PanelLabel { text: Popover.cooling.rpmText; size: 11.5; color: Theme.palette.secondary }
                    PanelLabel { text: "\u00B7"; size: 11.5; color: Theme.palette.secondary }
                    PanelLabel { text: Popover.cooling.cpuText; size: 11.5; color: Popover.cooling.cpuColor }
                    PanelLabel { text: "\u00B7"; size: 11.5; color: Theme.palette.secondary }
                    PanelLabel { text: Popover.cooling.gpuText; size: 11.5; color: Theme.palette.secondary }
                }
            }
            MouseArea {
                id: tune
                anchors.verticalCenter: parent.verticalCenter
                width: tuneGlyph.implicitWidth
                height: tuneGlyph.implicitHeight
                hoverEnabled: true
                onClicked: Popover.openDashboard("cooling")
                KeyActivator { radius: 13; onActivated: Popover.openDashboard("cooling") }
                Accessible.role: Accessible.Button
                Accessible.name: section.texts.coolingTooltip
                Accessible.onPressAction: Popover.openDashboard("cooling")
                onContainsMouseChanged:
                    ToolTips.hover(tune, containsMouse, () => section.texts.coolingTooltip)
                PanelActionGlyph {
                    id: tuneGlyph
                    systemName: "slider.horizontal.3"
                    size: 12.5
                    isHovered: tune.containsMouse
                }
            }
        }
    }

    PopoverAlert {
        objectName: "systemDefault"
        visible: text !== ""
        symbol: "gearshape"
        text: Popover.systemDefaultText
        tint: Theme.palette.blue
        textColor: Theme.palette.blue
    }

    PopoverAlert {
        objectName: "healthAlert"
        visible: text !== ""
        symbol: "bell.badge.fill"
        text: Popover.healthAlertText
        tint: Theme.palette.red
        textColor: Theme.palette.red
    }

    PopoverAlert {
        visible: Engine.isSafetyTripped
        symbol: "exclamationmark.triangle.fill"
        text: Popover.safetyText
        textColor: Theme.palette.red
    }

    MouseArea {
        id: authorize
        objectName: "authorize"
        visible: Popover.showsAuthorizationPill
        enabled: !Engine.isAuthorizing
        width: parent.width
        height: visible ? authorizeRow.implicitHeight + 14 : 0
        onClicked: Engine.requestAuthorization()
        KeyActivator { radius: 8; onActivated: Engine.requestAuthorization() }
        Accessible.role: Accessible.Button
        Accessible.name: section.texts.authorizeTitle
        Accessible.onPressAction: Engine.requestAuthorization()
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Theme.fade(Theme.palette.orange, 0.13)
            border.width: 1
            border.color: Theme.fade(Theme.palette.orange, 0.32)
        }
        Row {
            id: authorizeRow
            x: 10
            width: parent.width - 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 9
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "lock.shield.fill"
                pointSize: 13
                color: Theme.palette.orange
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40
                spacing: 1
                PanelLabel {
                    text: Engine.isAuthorizing ? section.texts.authorizingTitle
                                               : section.texts.authorizeTitle
                    size: 11.5
                    font.weight: Font.DemiBold
                }
                PanelLabel {
                    width: parent.width
                    text: section.texts.authorizeSubtitle
                    size: 10
                    color: Theme.palette.secondary
                }
            }
            SymbolIcon {
                visible: !Engine.isAuthorizing
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                pointSize: 9.5
                color: Theme.palette.secondary
            }
        }
    }

    PopoverAlert {
        visible: Engine.lastErrorMessage !== undefined && Engine.lastErrorMessage !== null
        symbol: "exclamationmark.circle.fill"
        text: visible ? Engine.lastErrorMessage : ""
        textColor: Theme.palette.primary
        MouseArea {
            objectName: "clearError"
            width: closeGlyph.implicitWidth
            height: closeGlyph.implicitHeight
            onClicked: Engine.clearError()
            KeyActivator { radius: 8; onActivated: Engine.clearError() }
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Dismiss")
            Accessible.onPressAction: Engine.clearError()
            SymbolIcon {
                id: closeGlyph
                name: "xmark"
                pointSize: 9.5
                color: Theme.palette.secondary
            }
        }
    }
}

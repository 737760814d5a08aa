import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The cooling page: presets, one card per fan, the thermal overview and the curve editor.
DashboardPage {
    id: root

    DashboardPageHeader {
        title: Dashboard.sectionTitle("cooling")
        subtitle: Dashboard.coolingSubtitle
        PanelButton {
            objectName: "linkedFans"
            visible: Dashboard.linkedButton !== undefined
            title: visible ? Dashboard.linkedButton.title : ""
            symbol: visible ? Dashboard.linkedButton.symbol : ""
            symbolColor: visible ? Dashboard.linkedButton.symbolColor : "transparent"
            tooltip: Dashboard.texts.linkedTooltip
            onClicked: Engine.toggleLinkedManualControl()
        }
    }

    DashboardBanner {
        objectName: "safetyBanner"
        visible: Engine.isSafetyTripped
        symbol: "exclamationmark.triangle.fill"
        tint: Theme.palette.red
        title: Dashboard.texts.safetyTitle
        text: Engine.safetyMessage !== undefined && Engine.safetyMessage !== null
              ? Engine.safetyMessage : ""
        PanelButton {
            objectName: "acknowledge"
            title: Dashboard.texts.acknowledge
            onClicked: Engine.acknowledgeSafetyTrip()
        }
    }

    DashboardBanner {
        objectName: "authorizationBanner"
        visible: Dashboard.showsAuthorizationBanner
        symbol: "lock.shield.fill"
        symbolSize: 30
        tint: Theme.palette.orange
        title: Dashboard.texts.authorizationTitle
        text: Dashboard.texts.authorizationText
        PanelButton {
            objectName: "authorize"
            enabled: !Engine.isAuthorizing
            busy: Engine.isAuthorizing
            title: Engine.isAuthorizing ? Dashboard.texts.authorizingButton
                                        : Dashboard.texts.authorizeButton
            symbol: "touchid"
            weight: Font.DemiBold
            onClicked: Engine.requestAuthorization()
        }
    }

    DashboardBanner {
        objectName: "errorBanner"
        visible: Dashboard.errorText !== undefined && Dashboard.errorText !== null
        symbol: "exclamationmark.octagon.fill"
        symbolSize: 17
        tint: Theme.palette.red
        fillOpacity: 0.12
        borderOpacity: 0.28
        title: visible ? Dashboard.errorText : ""
        titleSize: 12
        titleWeight: Font.Medium
        PanelButton {
            objectName: "clearError"
            borderless: true
            symbol: "xmark"
            size: 11
            symbolColor: Theme.palette.secondary
            tooltip: qsTr("Dismiss")
            onClicked: Engine.clearError()
        }
    }

    DashboardBanner {
        objectName: "systemDefaultBanner"
        visible: Dashboard.systemDefault.shown
        symbol: "gearshape"
        tint: Theme.palette.blue
        fillOpacity: 0.08
        borderOpacity: 0.22
        title: Dashboard.systemDefault.title
        text: Dashboard.systemDefault.text
        Column {
            spacing: 6
            PanelButton {
                objectName: "makeSystemDefault"
                title: Dashboard.systemDefault.makeTitle
                tooltip: Dashboard.systemDefault.makeTooltip
                onClicked: Engine.makeSystemDefault()
            }
            PanelButton {
                objectName: "leaveToSystemDefault"
                visible: Dashboard.systemDefault.canLeave
                title: Dashboard.systemDefault.leaveTitle
                onClicked: Engine.leaveFansToSystemDefault()
            }
        }
    }

    PresetSelector { width: parent.width }

    Grid {
        id: fans
        objectName: "fanCards"
        readonly property var grid: (Dashboard.fanCards.length, Dashboard.fanCardGrid(width))
        visible: Dashboard.fanCards.length > 0
        width: parent.width
        columns: grid.columns
        spacing: grid.spacing
        Repeater {
            model: Dashboard.fanCards.length
            delegate: DashboardFanCard {
                required property int index
                objectName: "fanCard-" + index
                card: Dashboard.fanCards[index]
                width: fans.grid.cardWidth
                onEditCurve: (id) => {
                    curveEditor.editor.editCurve(id);
                    root.reveal(curveEditor);
                }
            }
        }
    }

    Rectangle {
        objectName: "fanlessCard"
        visible: Dashboard.fanCards.length === 0
        width: parent.width
        height: fanless.implicitHeight + 40
        radius: 12
        color: Theme.fade(Theme.palette.primary, 0.08)
        Column {
            id: fanless
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 10
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "wind.slash"
                pointSize: 30
                color: Theme.palette.secondary
            }
            PanelLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Dashboard.texts.fanlessTitle
                size: 15
                font.weight: Font.DemiBold
            }
            PanelLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(440, parent.width)
                horizontalAlignment: Text.AlignHCenter
                text: Dashboard.texts.fanlessText
                size: 12
                color: Theme.palette.secondary
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideNone
            }
            PanelButton {
                objectName: "simulateFromFanless"
                anchors.horizontalCenter: parent.horizontalCenter
                title: Dashboard.texts.simulateHardware
                symbol: "wand.and.stars"
                onClicked: Engine.toggleSimulationMode()
            }
        }
    }

    TrioSettingsGroup {
        title: Dashboard.texts.thermalOverview
        Row {
            id: gauges
            x: 16
            width: parent.width - 32
            height: 108 + 60
            spacing: 16
            Repeater {
                model: Dashboard.gauges.length
                delegate: Item {
                    required property int index
                    readonly property var gauge: Dashboard.gauges[index]
                    width: (gauges.width - 3 * gauges.spacing) / 4
                    height: gauges.height
                    ThermalGaugeView {
                        anchors.centerIn: parent
                        size: 108
                        title: parent.gauge.title
                        icon: parent.gauge.symbol
                        temperature: parent.gauge.temperature
                        minTemp: parent.gauge.lower
                        maxTemp: parent.gauge.upper
                    }
                }
            }
        }
    }

    CurveEditorView {
        id: curveEditor
        objectName: "curveEditor"
        width: parent.width
    }
}

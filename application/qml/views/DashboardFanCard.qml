import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// One fan: its spinner and figures, its manual speed slider, and its calibration where its
// limits are only assumed.
Rectangle {
    id: root
    property var card
    // Its own curve is to be edited.
    signal editCurve(string id)
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.fade(Theme.palette.primary, 0.08)
    border.width: 1
    border.color: Theme.fade(Theme.palette.primary, 0.1)
    Accessible.role: Accessible.Grouping
    Accessible.name: card.name

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 14
        Row {
            width: parent.width
            spacing: 14
            FanSpinnerView {
                anchors.verticalCenter: parent.verticalCenter
                size: 56
                rpm: root.card.rpm
                minRPM: root.card.minRPM
                maxRPM: root.card.maxRPM
                tintColor: root.card.tint
            }
            Column {
                width: parent.width - 56 - parent.spacing
                spacing: 3
                Row {
                    id: title
                    width: parent.width
                    spacing: 7
                    ElidedLabel {
                        objectName: "name"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, title.width - badgeCapsule.width
                                        - (healthCapsule.visible ? healthCapsule.width
                                                                   + title.spacing : 0)
                                        - title.spacing)
                        text: root.card.name
                        size: 13.5
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        id: badgeCapsule
                        anchors.verticalCenter: parent.verticalCenter
                        width: badge.implicitWidth + 10
                        height: badge.implicitHeight + 3
                        radius: height / 2
                        color: Theme.fade(root.card.tint, 0.14)
                        PanelLabel {
                            id: badge
                            anchors.centerIn: parent
                            text: root.card.badge
                            size: 10.5
                            font.weight: Font.Medium
                            color: root.card.tint
                        }
                    }
                    Rectangle {
                        id: healthCapsule
                        objectName: "healthBadge"
                        visible: health.text !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        width: health.implicitWidth + 10
                        height: health.implicitHeight + 3
                        radius: height / 2
                        color: Theme.palette.red
                        PanelLabel {
                            id: health
                            anchors.centerIn: parent
                            text: root.card.healthBadge !== undefined ? root.card.healthBadge : ""
                            size: 10.5
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                    }
                }
                Row {
                    spacing: 5
                    PanelLabel {
                        id: speed
                        objectName: "speed"
                        text: root.card.speedText
                        size: 23
                        font.weight: Font.Bold
                    }
                    PanelLabel {
                        anchors.baseline: speed.baseline
                        text: Dashboard.texts.rpm
                        size: 12
                        color: Theme.palette.secondary
                    }
                }
                PanelLabel {
                    text: root.card.targetText
                    size: 11.5
                    color: Theme.palette.secondary
                }
                Row {
                    spacing: 10
                    PanelLabel {
                        objectName: "minText"
                        text: root.card.minText
                        size: 10
                        color: Theme.palette.secondary
                    }
                    PanelLabel {
                        visible: text !== ""
                        text: root.card.maxText
                        size: 10
                        color: Theme.palette.secondary
                    }
                }
                ElidedLabel {
                    objectName: "systemPolicyNote"
                    visible: text !== ""
                    width: parent.width
                    text: root.card.systemPolicyNote !== undefined ? root.card.systemPolicyNote
                                                                    : ""
                    size: 10.5
                    font.weight: Font.Medium
                    color: Theme.palette.blue
                }
                PanelLabel {
                    objectName: "healthNote"
                    visible: text !== ""
                    width: parent.width
                    text: root.card.healthNote !== undefined ? root.card.healthNote : ""
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    size: 10.5
                    font.weight: Font.Medium
                    color: Theme.palette.red
                }
            }
        }
        Row {
            width: parent.width
            spacing: 8
            PanelLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: Dashboard.texts.follows
                size: 12
                color: Theme.palette.secondary
            }
            PanelPicker {
                objectName: "follows"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - (editOwn.visible ? editOwn.width + parent.spacing : 0)
                popup.width: Math.max(width, 240)
                model: root.card.follows
                currentIndex: root.card.followsIndex
                onActivated: (index) => Dashboard.setFanFollows(root.card.fanId, index)
                Accessible.name: root.card.followsName
            }
            PanelButton {
                id: editOwn
                objectName: "editOwnCurve"
                visible: root.card.ownCurveId !== ""
                anchors.verticalCenter: parent.verticalCenter
                borderless: true
                symbol: "chart.xyaxis.line"
                size: 13
                tooltip: Dashboard.texts.editOwnCurve
                onClicked: root.editCurve(root.card.ownCurveId)
            }
        }
        Row {
            width: parent.width
            spacing: 8
            PanelCapsuleSlider {
                objectName: "slider"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - reset.width - parent.spacing
                from: root.card.lower
                to: root.card.upper
                value: root.card.value
                leadingSymbol: "fanblades.fill"
                tint: Theme.palette.teal
                animateExternalChanges: root.card.animatesExternalChanges
                accessibleName: root.card.name
                onMoved: (v) => Engine.setManualRPM(root.card.fanId, v)
            }
            PanelButton {
                id: reset
                objectName: "restoreAuto"
                anchors.verticalCenter: parent.verticalCenter
                borderless: true
                symbol: "arrow.counterclockwise"
                size: 13
                tooltip: root.card.restoreTooltip
                onClicked: Dashboard.restoreAuto(root.card.fanId)
            }
        }
        Row {
            objectName: "calibration"
            visible: root.card.showsCalibration || root.card.calibrationMessage !== ""
            width: parent.width
            spacing: 8
            PanelLabel {
                visible: root.card.showsCalibration && !root.card.calibrating
                anchors.verticalCenter: parent.verticalCenter
                text: Dashboard.texts.notCalibrated
                size: 11
                font.weight: Font.Medium
                color: Theme.palette.orange
            }
            PanelButton {
                objectName: "calibrate"
                visible: root.card.showsCalibration && !root.card.calibrating
                anchors.verticalCenter: parent.verticalCenter
                title: Dashboard.texts.calibrate
                // The card's evident action while its figures rest on assumed limits.
                prominent: true
                size: 11
                tooltip: Dashboard.texts.calibrateTooltip
                onClicked: Dashboard.calibrate(root.card.fanId)
            }
            ProgressBar {
                visible: root.card.calibrating
                anchors.verticalCenter: parent.verticalCenter
                width: 120
                value: root.card.calibrationFraction
            }
            PanelLabel {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - x)
                text: root.card.calibrationMessage
                size: 11
                color: Theme.palette.secondary
            }
        }
    }
}

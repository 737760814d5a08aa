import QtQuick
import Ventoral 1.0

// A dial from the range's minimum to its maximum with the temperature in its centre.
Column {
    id: root
    property real temperature: 0
    property real minTemp: 25
    property real maxTemp: 105
    property string title
    property string icon: "thermometer.medium"
    property real size: 92
    readonly property var gauge: Rules.gauge(temperature, minTemp, maxTemp, size, Theme.dark)

    spacing: 5
    Accessible.role: Accessible.Indicator
    Accessible.name: title + " " + gauge.number + gauge.unit

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.size
        height: root.size
        GaugeDial {
            anchors.fill: parent
            temperature: root.temperature
            dark: Theme.dark
            fraction: root.gauge.fraction
            Behavior on fraction {
                SpringAnimation {
                    spring: root.gauge.arcSpring.spring
                    damping: root.gauge.arcSpring.damping
                    epsilon: 0.001
                }
            }
        }
        Column {
            anchors.centerIn: parent
            spacing: 2
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: root.icon
                pointSize: root.gauge.iconPointSize
                color: root.gauge.levelColor
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 1
                PanelLabel {
                    id: number
                    text: root.gauge.number
                    size: root.gauge.numberPointSize
                    font.bold: true
                }
                PanelLabel {
                    anchors.baseline: number.baseline
                    text: root.gauge.unit
                    size: root.gauge.unitPointSize
                    font.weight: Font.Medium
                    color: Theme.palette.secondary
                }
            }
        }
    }
    PanelLabel {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        size: 11.5
        font.weight: Font.Medium
        color: Theme.palette.secondary
    }
}

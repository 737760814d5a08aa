import QtQuick
import Ventoral 1.0

// The last minute of system load and adapter input.
Column {
    id: root
    // As the engine gives it, oldest first.
    property var points: []
    // Whether the machine measures system load or adapter input at all.
    property bool measured: true
    readonly property var chart: Rules.chart(points, width, Theme.dark, measured)
    spacing: 10
    width: parent ? parent.width : 480
    Accessible.role: Accessible.Chart
    Accessible.name: measured ? chart.systemLegend + ", " + chart.averageText + ", " + chart.peakText
                              : chart.notice

    component Legend: Row {
        property alias text: label.text
        property color dot
        spacing: 5
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: root.chart.legendDotSize
            height: width
            radius: width / 2
            color: parent.dot
        }
        PanelLabel {
            id: label
            size: 11
            font.weight: Font.Medium
            color: Theme.palette.secondary
        }
    }

    Item {
        width: root.width
        height: header.implicitHeight
        Row {
            id: header
            visible: root.measured
            spacing: 16
            Legend { text: root.chart.systemLegend; dot: root.chart.systemColor }
            Legend { text: root.chart.adapterLegend; dot: root.chart.adapterColor }
        }
        Row {
            visible: root.measured
            anchors.right: parent.right
            spacing: 12
            PanelLabel {
                text: root.chart.averageText
                size: 11
                font.weight: Font.Medium
                color: Theme.palette.secondary
            }
            PanelLabel {
                text: root.chart.peakText
                size: 11
                font.weight: Font.Medium
                color: Theme.palette.secondary
            }
        }
    }
    Item {
        width: root.width
        height: root.chart.plotHeight
        HistoryPlot {
            anchors.fill: parent
            points: root.measured ? root.points : []
            dark: Theme.dark
        }
        PanelLabel {
            objectName: "plotNotice"
            visible: text !== ""
            anchors.centerIn: parent
            text: root.chart.notice
            size: 11
            color: Theme.palette.secondary
        }
        PanelLabel {
            visible: root.measured
            anchors.horizontalCenter: parent.horizontalCenter
            y: 6
            text: root.chart.scaleText
            size: 9.5
            font.weight: Font.Medium
            color: Theme.palette.secondary
        }
        PanelLabel {
            x: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            text: root.chart.oldestLabel
            size: 9.5
            color: Theme.palette.secondary
        }
        PanelLabel {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            text: root.chart.newestLabel
            size: 9.5
            color: Theme.palette.secondary
        }
    }
}

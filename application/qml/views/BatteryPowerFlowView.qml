import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The power source on the left, its destinations on the right, joined by ribbons as thick as
// each destination's share.
Item {
    id: root
    // As the engine gives it: { input: metric or null, destinations: [metric, ...] }.
    property var state: ({ input: null, destinations: [] })
    property real sourceCardWidth: 64
    property real branchCardWidth: 98
    property real topPadding: 2
    readonly property var layout: Rules.flow(state, sourceCardWidth, branchCardWidth, width,
                                             topPadding, Theme.dark)

    width: parent ? parent.width : 360
    // The narrowest the diagram works at; it never reads its own width for this.
    implicitWidth: sourceCardWidth + branchCardWidth + 24
    implicitHeight: layout.height

    FlowRibbons {
        width: root.layout.width
        height: root.layout.height
        state: root.state
        sourceCardWidth: root.sourceCardWidth
        branchCardWidth: root.branchCardWidth
        topPadding: root.topPadding
        dark: Theme.dark
    }

    Item {
        id: source
        readonly property var card: root.layout.sourceCard
        visible: card !== undefined
        x: visible ? card.rect.x : 0
        y: visible ? card.rect.y : 0
        width: visible ? card.rect.width : 0
        height: visible ? card.rect.height : 0
        Accessible.role: Accessible.StaticText
        Accessible.name: visible ? card.label + " " + card.value : ""
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: source.visible ? source.card.fill : "transparent"
            border.width: 1
            border.color: source.visible ? source.card.stroke : "transparent"
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 2
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: source.visible ? source.card.symbol : ""
                pointSize: source.visible ? source.card.symbolSize : 15
                color: source.visible ? source.card.tint : "transparent"
            }
            PanelLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: source.visible ? source.card.value : ""
                size: 13
                shrink: true
                font.weight: Font.DemiBold
            }
            PanelLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: source.visible ? source.card.label : ""
                size: 10
                color: Theme.palette.secondary
            }
            PanelLabel {
                visible: source.visible && source.card.detail !== undefined
                         && source.card.detail !== null
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: visible ? source.card.detail : ""
                size: 9
                color: Theme.palette.secondary
            }
        }
        HoverHandler { id: sourceHover }
        ToolTip.visible: sourceHover.hovered && visible
        ToolTip.delay: 600
        ToolTip.text: visible ? card.tooltip : ""
    }

    Repeater {
        model: root.layout.branchCards ? root.layout.branchCards.length : 0
        delegate: Item {
            id: branch
            required property int index
            readonly property var modelData: root.layout.branchCards[index]
                || ({ rect: { x: 0, y: 0, width: 0, height: 0 } })
            x: modelData.rect.x
            y: modelData.rect.y
            width: modelData.rect.width
            height: modelData.rect.height
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label + " " + modelData.value
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: branch.modelData.fill
                border.width: 1
                border.color: branch.modelData.stroke
            }
            Column {
                x: 8
                width: parent.width - 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Row {
                    id: valueRow
                    width: parent.width
                    spacing: branch.modelData.rowSpacing
                    Item {
                        width: 18
                        height: icon.implicitHeight
                        anchors.verticalCenter: parent.verticalCenter
                        SymbolIcon {
                            id: icon
                            anchors.centerIn: parent
                            name: branch.modelData.symbol
                            pointSize: branch.modelData.iconSize
                            color: branch.modelData.tint
                        }
                    }
                    PanelLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        width: valueRow.width - 18 - valueRow.spacing
                        text: branch.modelData.value
                        size: branch.modelData.valuePointSize
                        shrink: true
                        font.weight: Font.DemiBold
                    }
                }
                PanelLabel {
                    visible: branch.modelData.showsLabel
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: branch.modelData.label
                    size: 10
                    shrink: true
                    minimumScale: 0.85
                    color: Theme.palette.secondary
                }
            }
            HoverHandler { id: branchHover }
            ToolTip.visible: branchHover.hovered
            ToolTip.delay: 600
            ToolTip.text: modelData.tooltip
        }
    }
}

import QtQuick
import Ventoral 1.0
import "PanelToolTips.js" as ToolTips

// Three small cards: the power source, the battery (when there is one) and the system.
Row {
    id: root
    // As the engine gives it: { items: [...] }.
    property var state: ({ items: [] })
    readonly property var cards: Rules.infoBarCards(state, Theme.dark)
    spacing: 8
    width: parent ? parent.width : 360

    Repeater {
        model: root.cards.length // by position: new readings keep the cards
        delegate: Item {
            id: card
            required property int index
            readonly property var modelData: root.cards[index] || ({})
            width: (root.width - root.spacing * (root.cards.length - 1)) / root.cards.length
            height: column.implicitHeight + 14
            Accessible.role: Accessible.StaticText
            readonly property bool hasValue: modelData.value !== undefined && modelData.value !== null
            Accessible.name: modelData.title + (hasValue ? " " + modelData.value : "")
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: card.modelData.fill
                border.width: 1
                border.color: card.modelData.stroke
            }
            Column {
                id: column
                anchors.centerIn: parent
                width: parent.width - 16
                spacing: 2
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 5
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: card.modelData.symbol
                        pointSize: card.modelData.symbolSize
                        color: card.modelData.tint
                    }
                    PanelLabel {
                        visible: card.hasValue
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, column.width - 26)
                        text: card.hasValue ? card.modelData.value : ""
                        size: 13
                        shrink: true
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        visible: !card.hasValue
                        anchors.verticalCenter: parent.verticalCenter
                        width: 42
                        height: 12
                        radius: 3
                        color: Theme.fade(Theme.palette.secondary, 0.18)
                    }
                }
                PanelLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, column.width)
                    text: card.modelData.title
                    size: 10.5
                    color: Theme.palette.secondary
                }
            }
            HoverHandler {
                onHoveredChanged:
                    ToolTips.hover(card, hovered, () => card.modelData.tooltip || "")
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A pop-up list of choices in the panels' colours.
ComboBox {
    id: root
    implicitHeight: 28
    font.pixelSize: 12
    palette.window: Theme.controlBackground
    palette.base: Theme.controlBackground
    palette.text: Theme.palette.primary
    palette.windowText: Theme.palette.primary
    palette.buttonText: Theme.palette.primary
    palette.highlight: Theme.palette.accent
    palette.highlightedText: "white"
    background: Rectangle {
        radius: 7
        color: Theme.fade(Theme.palette.primary, root.pressed ? 0.12 : root.hovered ? 0.08 : 0.05)
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? Theme.fade(Theme.palette.accent, 0.7)
                                       : Theme.fade(Theme.palette.primary, 0.12)
    }
    contentItem: PanelLabel {
        leftPadding: 9
        rightPadding: root.indicator.width + 4
        text: root.displayText
        size: 12
    }
    indicator: SymbolIcon {
        x: root.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron.up.chevron.down"
        pointSize: 11
        color: Theme.palette.secondary
    }
    // Its own choices: the style's would draw the highlighted one's white text on a light fill.
    delegate: ItemDelegate {
        id: choice
        required property int index
        required property var modelData
        objectName: "choice-" + index
        width: ListView.view ? ListView.view.width : root.width
        height: 26
        highlighted: root.highlightedIndex === index
        contentItem: PanelLabel {
            text: choice.modelData
            size: 12
            color: choice.highlighted ? "white" : Theme.palette.primary
        }
        background: Rectangle {
            radius: 5
            color: choice.highlighted ? Theme.palette.accent : "transparent"
        }
    }
    popup.background: Rectangle {
        radius: 7
        color: Theme.controlBackground
        border.width: 1
        border.color: Theme.fade(Theme.palette.primary, 0.14)
    }
}

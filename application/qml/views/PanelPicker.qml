import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A pop-up list of choices in the panels' colours. A choice is a text, or an entry with a
// title, a heading drawn above it where its section starts, and a reading shown at its end.
ComboBox {
    id: root
    function entry(index) {
        const m = model ? model[index] : undefined;
        return m === undefined ? {title: ""} : typeof m === "string" ? {title: m} : m;
    }
    implicitHeight: 28
    font.pixelSize: 12
    displayText: entry(currentIndex).title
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
        elide: Text.ElideRight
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
        readonly property var entry: root.entry(index)
        readonly property bool startsSection: (entry.heading || "") !== ""
        objectName: "choice-" + index
        width: ListView.view ? ListView.view.width : root.width
        height: 26 + (startsSection ? heading.height : 0)
        highlighted: root.highlightedIndex === index
        topPadding: startsSection ? heading.height : 0
        bottomPadding: 0
        Accessible.name: entry.title + (entry.reading ? ", " + entry.reading : "")
        PanelLabel {
            id: heading
            visible: choice.startsSection
            x: 8
            height: 22
            verticalAlignment: Text.AlignBottom
            bottomPadding: 3
            text: choice.entry.heading || ""
            size: 10.5
            font.weight: Font.DemiBold
            color: Theme.palette.secondary
        }
        contentItem: Item {
            implicitHeight: 26
            PanelLabel {
                anchors.left: parent.left
                anchors.right: reading.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: choice.entry.title
                size: 12
                elide: Text.ElideRight
                color: choice.highlighted ? "white" : Theme.palette.primary
            }
            PanelLabel {
                id: reading
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: choice.entry.reading || ""
                size: 11
                color: choice.highlighted ? "white" : Theme.palette.secondary
            }
        }
        background: Rectangle {
            y: choice.topPadding
            width: choice.width
            height: 26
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

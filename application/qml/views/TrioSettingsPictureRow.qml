import QtQuick
import Ventoral 1.0

// A settings row that chooses among pictures: one tile per option, the chosen one ringed.
Item {
    id: root
    property string symbol
    property color tint: Theme.palette.blue
    property string title
    property string subtitle
    property var options: []
    property var selection
    property size previewSize: Qt.size(64, 40)
    // option → its caption
    property var caption: function (option) { return String(option); }
    // Drawn in each tile; it gets `option`.
    property Component preview
    signal selected(var option)
    readonly property var chrome: Rules.settingsChrome(Theme.dark)

    width: parent ? parent.width : 480
    implicitHeight: header.implicitHeight + tiles.implicitHeight + 2 * chrome.rowPaddingV

    TrioSettingsRow {
        id: header
        width: root.width
        title: root.title
        subtitle: root.subtitle
        leading: Component {
            TrioSettingsIcon { symbol: root.symbol; tint: root.tint }
        }
    }
    Row {
        id: tiles
        x: root.chrome.rowPaddingH
        y: header.implicitHeight - root.chrome.rowPaddingV / 2
        spacing: root.chrome.optionSpacing
        Repeater {
            model: root.options
            delegate: Column {
                id: tile
                required property var modelData
                readonly property bool chosen: modelData === root.selection
                readonly property var captionLook: Rules.pictureCaption(
                    chosen, root.previewSize.width, Theme.dark)
                spacing: root.chrome.optionColumnSpacing
                Accessible.role: Accessible.RadioButton
                Accessible.name: root.caption(modelData)
                Accessible.checked: chosen
                TrioSelectionRing {
                    anchors.horizontalCenter: parent.horizontalCenter
                    selected: tile.chosen
                    cornerRadius: root.chrome.pictureCornerRadius
                    Rectangle {
                        width: root.previewSize.width
                        height: root.previewSize.height
                        radius: root.chrome.pictureCornerRadius
                        color: "transparent"
                        border.width: 1
                        border.color: root.chrome.pictureBorder
                        Loader {
                            anchors.fill: parent
                            anchors.margins: 1
                            sourceComponent: root.preview
                            property var option: tile.modelData
                        }
                        KeyActivator {
                            objectName: "option-" + tile.modelData
                            radius: root.chrome.pictureCornerRadius
                            onActivated: root.selected(tile.modelData)
                        }
                    }
                }
                PanelLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: tile.captionLook.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.caption(tile.modelData)
                    size: root.chrome.captionPointSize
                    font.weight: tile.captionLook.semibold ? Font.DemiBold : Font.Normal
                    color: tile.captionLook.color
                    // A caption wider than its frame wraps rather than losing its end.
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                }
                TapHandler { onTapped: root.selected(tile.modelData) }
            }
        }
    }
}

import QtQuick
import Ventoral 1.0

// A titled card of settings rows, with an optional footnote under it.
Column {
    id: root
    property string title
    property string footnote
    default property alias content: rows.data
    readonly property var chrome: Rules.settingsChrome(Theme.dark)
    spacing: 6
    width: parent ? parent.width : 480

    PanelLabel {
        visible: root.title !== ""
        x: root.chrome.sideInset
        text: root.title
        size: root.chrome.groupTitlePointSize
        font.weight: Font.DemiBold
    }
    Rectangle {
        width: root.width
        height: rows.implicitHeight
        radius: root.chrome.cardCorner
        color: Theme.controlBackground
        border.width: root.chrome.groupBorderWidth
        border.color: root.chrome.groupBorder
        Column {
            id: rows
            width: parent.width
            spacing: 0
        }
    }
    PanelLabel {
        visible: root.footnote !== ""
        x: root.chrome.sideInset
        width: root.width - 2 * root.chrome.sideInset
        text: root.footnote
        size: root.chrome.footnotePointSize
        color: Theme.palette.secondary
        wrapMode: Text.WordWrap
        maximumLineCount: 4
        elide: Text.ElideNone
    }
}

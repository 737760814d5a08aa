import QtQuick
import Ventoral 1.0

// A settings row: an optional leading view in a 26-point frame, the title over its optional
// subtitle, and a trailing view.
Item {
    id: root
    property string title
    property string subtitle
    property Component leading
    property Component trailing
    readonly property var chrome: Rules.settingsChrome(Theme.dark)
    width: parent ? parent.width : 480
    implicitHeight: Math.max(texts.implicitHeight, lead.height, trail.height)
                    + 2 * chrome.rowPaddingV
    Accessible.role: Accessible.StaticText
    Accessible.name: title

    Row {
        x: root.chrome.rowPaddingH
        width: root.width - 2 * root.chrome.rowPaddingH
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.chrome.rowSpacing
        Item {
            id: lead
            visible: root.leading !== null
            width: visible ? root.chrome.iconSize : 0
            height: width
            anchors.verticalCenter: parent.verticalCenter
            Loader {
                anchors.centerIn: parent
                sourceComponent: root.leading
            }
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (lead.visible ? lead.width + parent.spacing : 0)
                   - (trail.width > 0 ? trail.width + parent.spacing : 0)
            spacing: 2
            PanelLabel {
                width: parent.width
                text: root.title
                size: root.chrome.titlePointSize
            }
            PanelLabel {
                visible: root.subtitle !== ""
                width: parent.width
                text: root.subtitle
                size: root.chrome.subtitlePointSize
                color: Theme.palette.secondary
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideNone
            }
        }
        Loader {
            id: trail
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.trailing
        }
    }
}

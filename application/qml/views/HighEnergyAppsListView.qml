import QtQuick
import Ventoral 1.0

// The applications using the most energy now, or a line saying there are none.
Column {
    id: root
    // As the engine gives them.
    property var apps: []
    property bool compact: false
    readonly property var look: Rules.appsList(compact)
    width: parent ? parent.width : 360
    spacing: 0

    Row {
        visible: root.apps.length === 0
        x: root.look.emptyPaddingH
        topPadding: root.look.emptyPaddingV
        bottomPadding: root.look.emptyPaddingV
        spacing: root.look.emptySpacing
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.look.emptySymbol
            pointSize: root.look.emptySymbolPointSize
            color: Theme.palette.secondary
        }
        PanelLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: root.look.emptyText
            size: root.look.emptyTextPointSize
            color: Theme.palette.secondary
        }
    }
    Repeater {
        model: root.apps.length // by position: new figures keep the rows
        delegate: Column {
            id: entry
            required property int index
            readonly property var modelData: root.apps[index] || ({})
            width: root.width
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.name + " " + modelData.valueText
            Item {
                width: parent.width
                height: Math.max(icon.height, name.implicitHeight) + 2 * root.look.rowPaddingV
                AppIcon {
                    id: icon
                    x: root.look.rowPaddingH
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.look.iconSize
                    height: root.look.iconSize
                    bundlePath: entry.modelData.bundlePath
                    fallbackColor: Theme.palette.secondary
                }
                PanelLabel {
                    id: name
                    x: icon.x + icon.width + root.look.rowSpacing
                    anchors.verticalCenter: parent.verticalCenter
                    width: value.x - x - root.look.minimumGap
                    text: entry.modelData.name
                    size: root.look.namePointSize
                }
                PanelLabel {
                    id: value
                    x: parent.width - root.look.rowPaddingH - implicitWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.valueText
                    size: root.look.valuePointSize
                    font.weight: Font.Medium
                    color: Theme.palette.secondary
                }
            }
            PanelDivider {
                visible: Rules.appsDividerFollows(entry.index, root.apps.length, root.compact)
                inset: root.look.dividerInset
            }
        }
    }
}

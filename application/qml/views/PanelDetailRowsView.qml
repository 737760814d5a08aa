import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// Label/value rows; clicking one copies "label: value" and shows "Copied" on it for a moment.
Column {
    id: root
    // Each row: id, label, value, valueTint (primary, secondary, positive, caution, critical).
    property var rows: []
    property bool showDividers: false
    readonly property var metrics: Rules.detailRows(showDividers)
    property var hoveredId: null

    spacing: metrics.spacing
    CopiedRows { id: copier }

    // By position, so that new values for the same rows (every poll) keep the delegates and
    // a click or hover in progress.
    Repeater {
        model: root.rows.length
        delegate: Column {
            id: entry
            required property int index
            readonly property var modelData: root.rows[index] || ({})
            readonly property var look: Rules.detailRow(modelData, copier.copiedId,
                                                        root.hoveredId === modelData.id,
                                                        Theme.dark)
            width: root.width
            Item {
                objectName: "row-" + entry.modelData.id
                width: parent.width
                height: row.implicitHeight + 2 * root.metrics.paddingV
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: entry.look.background
                }
                Row {
                    id: row
                    x: root.metrics.paddingH
                    width: parent.width - 2 * root.metrics.paddingH
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    PanelLabel {
                        id: label
                        text: entry.modelData.label
                        size: 12
                        color: Theme.palette.secondary
                        width: Math.min(implicitWidth, row.width - value.implicitWidth - 18)
                    }
                    Item {
                        width: Math.max(8, row.width - label.width - value.width - 2 * row.spacing)
                        height: 1
                    }
                    PanelLabel {
                        id: value
                        objectName: "value-" + entry.modelData.id
                        text: entry.look.text
                        size: 12
                        font.weight: Font.Medium
                        color: entry.look.color
                    }
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onContainsMouseChanged: root.hoveredId = containsMouse ? entry.modelData.id
                        : (root.hoveredId === entry.modelData.id ? null : root.hoveredId)
                    onClicked: copier.click(entry.modelData)
                    KeyActivator { onActivated: copier.click(entry.modelData) }
                }
                ToolTip.visible: hover.containsMouse
                ToolTip.delay: 600
                ToolTip.text: entry.look.tooltip
                Accessible.role: Accessible.Button
                Accessible.name: entry.look.tooltip
                Accessible.onPressAction: copier.click(entry.modelData)
            }
            PanelDivider {
                visible: root.showDividers && entry.index < root.rows.length - 1
                inset: 14
                opacity: 0.35
            }
        }
    }
}

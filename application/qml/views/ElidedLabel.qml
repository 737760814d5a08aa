import QtQuick
import "PanelToolTips.js" as ToolTips

// A label that cuts a text too long for its width and shows the whole text on hover. Without
// Qt Quick Controls until a tooltip is first needed, so the popover's summary can use it.
PanelLabel {
    id: label
    elide: Text.ElideRight
    MouseArea {
        id: hover
        objectName: "elidedHover"
        anchors.fill: parent
        hoverEnabled: label.truncated
        acceptedButtons: Qt.NoButton
        onContainsMouseChanged:
            ToolTips.hover(hover, containsMouse && label.truncated, () => label.text)
    }
}

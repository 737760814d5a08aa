import QtQuick
import QtQuick.Controls

// A label that cuts a text too long for its width and shows the whole text on hover.
PanelLabel {
    id: label
    elide: Text.ElideRight
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: label.truncated
        acceptedButtons: Qt.NoButton
        ToolTip.visible: label.truncated && hover.containsMouse
        ToolTip.text: label.text
        ToolTip.delay: 500
    }
}

import QtQuick
import Ventoral 1.0

// Put inside a clickable area: makes it reachable with Tab in reading order, ringed while it
// has the focus, and activated by Space or Return as a click would.
Item {
    id: key
    signal activated()
    property real radius: 6
    anchors.fill: parent
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                || event.key === Qt.Key_Enter) {
            key.activated();
            event.accepted = true;
        }
    }
    Rectangle {
        objectName: "focusRing"
        visible: key.activeFocus
        anchors.fill: parent
        anchors.margins: -2
        radius: key.radius + 2
        color: "transparent"
        border.width: 2
        border.color: Theme.fade(Theme.palette.accent, 0.7)
    }
}

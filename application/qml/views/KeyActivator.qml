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
    // What a screen reader says of the control it stands for.
    Accessible.role: parent ? parent.Accessible.role : Accessible.Button
    Accessible.name: parent ? parent.Accessible.name : ""
    Accessible.onPressAction: key.activated()
    Keys.onPressed: (event) => {
        if (Rules.isActivationKey(event.key)) {
            // Once per press: a held key does not switch a control back and forth.
            if (!event.isAutoRepeat) {
                key.activated();
            }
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
        // Not the accent of a selection ring, which a focused choice may also wear.
        border.color: Theme.fade(Theme.palette.primary, 0.55)
    }
}

import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A rounded text field in the panels' colours.
TextField {
    id: root
    color: Theme.palette.primary
    placeholderTextColor: Theme.palette.secondary
    selectionColor: Theme.fade(Theme.palette.accent, 0.4)
    selectedTextColor: Theme.palette.primary
    font.pixelSize: 13
    leftPadding: 9
    rightPadding: 9
    background: Rectangle {
        implicitHeight: 28
        radius: 7
        color: Theme.controlBackground
        border.width: root.activeFocus ? 2 : 1
        border.color: root.activeFocus ? Theme.fade(Theme.palette.accent, 0.7)
                                       : Theme.fade(Theme.palette.primary, 0.14)
    }
}

import QtQuick
import Ventoral 1.0

// The panels' material: the window colour, a little translucent where the compositor can show
// what is behind the window.
Rectangle {
    property bool translucent: false
    color: translucent ? Theme.fade(Theme.windowColor, 0.94) : Theme.windowColor
}

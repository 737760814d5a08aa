import QtQuick
import Ventoral 1.0

// A hairline across the width, indented from the leading edge.
Item {
    property real inset: 0
    width: parent ? parent.width : 0
    height: 1
    Rectangle {
        x: parent.inset
        width: parent.width - parent.inset
        height: 1
        color: Theme.separator
    }
}

import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A page of the dashboard: a padded column that scrolls when it is taller than the window.
Flickable {
    id: root
    default property alias content: column.data
    property real spacing: 18
    property real bottomPadding: 28
    contentWidth: width
    contentHeight: column.implicitHeight + 26 + bottomPadding
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        x: 24
        y: 26
        width: root.width - 48
        spacing: root.spacing
    }
}

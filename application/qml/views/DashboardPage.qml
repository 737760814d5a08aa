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

    // Scrolls `item` of this page into view.
    function reveal(item) {
        const top = root.contentItem.mapFromItem(item, 0, 0).y;
        root.contentY = Dashboard.revealOffset(root.contentY, root.height, root.contentHeight,
                                               top, item.height, 12);
    }

    // The control the keyboard reached is scrolled into view; focus given by a click or
    // restored with the window moves nothing.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.window ? root.Window.window.activeFocusItem : null;
            if (!Dashboard.focusMovedByKeyboard()) {
                return;
            }
            let inside = item;
            while (inside && inside !== root.contentItem) {
                inside = inside.parent;
            }
            if (!inside) {
                return; // not on this page
            }
            root.reveal(item);
        }
    }

    Column {
        id: column
        x: 24
        y: 26
        width: root.width - 48
        spacing: root.spacing
    }
}

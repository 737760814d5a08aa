import QtQuick
import QtQuick.Controls

// A tooltip over the area it fills, shown after the usual delay while `shown`.
Item {
    objectName: "tooltip"
    property string text
    property bool shown: false
    anchors.fill: parent
    ToolTip.visible: shown
    ToolTip.delay: 600
    ToolTip.text: text
}

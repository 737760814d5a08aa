import QtQuick

// The tooltip of the item it fills, shown after the usual delay while `shown`. Qt Quick
// Controls, which draws it, is loaded when a tooltip is first shown: loading it costs more
// than building a whole panel.
Loader {
    objectName: "tooltip"
    property string text
    property bool shown: false
    anchors.fill: parent
    active: false
    onShownChanged: if (shown) active = true
    source: "PanelToolTipBubble.qml"
}

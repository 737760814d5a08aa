import QtQuick
import QtQuick.Controls

// What a PanelToolTip loads: the attached tooltip of the area it fills.
Item {
    ToolTip.visible: parent.shown
    ToolTip.delay: 600
    ToolTip.text: parent.text
}

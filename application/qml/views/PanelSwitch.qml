import QtQuick
import Ventoral 1.0

// A small on/off switch: a capsule that fills with the accent colour when on.
Item {
    id: root
    property bool checked: false
    property string accessibleName: ""
    signal toggled(bool checked)
    implicitWidth: 32
    implicitHeight: 18
    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: flip()
    Accessible.onPressAction: flip()
    activeFocusOnTab: true
    Keys.onSpacePressed: flip()
    function flip() { root.toggled(!root.checked); }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.palette.accent : Theme.fade(Theme.palette.primary, 0.12)
        border.width: root.activeFocus ? 2 : 0
        border.color: Theme.fade(Theme.palette.accent, 0.5)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Rectangle {
        width: parent.height - 4
        height: width
        radius: width / 2
        y: 2
        x: root.checked ? parent.width - width - 2 : 2
        color: "white"
        border.width: 0.5
        border.color: Qt.rgba(0, 0, 0, 0.08)
        Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
    }
    TapHandler { onTapped: root.flip() }
}

import QtQuick
import Ventoral 1.0

// One sensor of a curve's mix: ticked or not, with its reading.
Rectangle {
    id: chip
    required property var modelData
    signal toggled(int index)
    objectName: "mix-" + modelData.index
    width: chipRow.implicitWidth + 16
    height: 24
    radius: 12
    color: modelData.checked ? Theme.fade(Theme.palette.accent, 0.16)
                             : Theme.fade(Theme.palette.primary, 0.05)
    border.width: activeFocus ? 2 : 1
    border.color: activeFocus ? Theme.fade(Theme.palette.accent, 0.7)
                  : modelData.checked ? Theme.fade(Theme.palette.accent, 0.5)
                                      : Theme.fade(Theme.palette.primary, 0.1)
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: modelData.checked
    Accessible.name: modelData.accessibleName
    Keys.onPressed: (event) => {
        if (!event.isAutoRepeat && Rules.isActivationKey(event.key)) {
            chip.toggled(chip.modelData.index);
            event.accepted = true;
        }
    }
    Row {
        id: chipRow
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.modelData.checked ? "checkmark.circle.fill" : "circle"
            pointSize: 11
            color: chip.modelData.checked ? Theme.palette.accent : Theme.palette.secondary
        }
        PanelLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.modelData.title
            size: 11.5
        }
        PanelLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.modelData.reading
            size: 10.5
            // Read on the accent's tint too.
            color: chip.modelData.checked ? Theme.palette.primary : Theme.palette.secondary
            opacity: chip.modelData.checked ? 0.75 : 1
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.toggled(chip.modelData.index)
    }
}

import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The cooling page's preset pills, scrolling sideways, with one capsule that slides to the
// active pill.
Rectangle {
    id: root
    height: 44
    radius: 12
    color: Theme.fade(Theme.palette.primary, 0.08)

    Flickable {
        id: strip
        anchors.fill: parent
        anchors.margins: 5
        contentWidth: pills.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // The capsule under the active pill.
        Rectangle {
            id: capsule
            readonly property Item target: {
                for (let i = 0; i < pillRepeater.count; ++i) {
                    const item = pillRepeater.itemAt(i);
                    if (item && item.pill.active) {
                        return item;
                    }
                }
                return null;
            }
            visible: target !== null
            x: target ? target.x : 0
            width: target ? target.width : 0
            height: strip.height
            radius: height / 2
            color: target ? target.pill.activeFill : "transparent"
            Behavior on x { SpringAnimation { spring: 4; damping: 0.42 } }
            Behavior on width { SpringAnimation { spring: 4; damping: 0.42 } }
        }
        Row {
            id: pills
            height: strip.height
            spacing: 4
            Repeater {
                id: pillRepeater
                model: Dashboard.presetPills.length
                delegate: MouseArea {
                    id: pillArea
                    required property int index
                    readonly property var pill: Dashboard.presetPills[index]
                    objectName: "pill-" + index
                    width: pillRow.implicitWidth + 24
                    height: pills.height
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    activeFocusOnTab: true
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton) {
                            if (pill.custom) {
                                menu.popup();
                            }
                        } else {
                            Dashboard.selectPill(index);
                        }
                    }
                    Keys.onSpacePressed: Dashboard.selectPill(index)
                    // Reached from the keyboard: scrolled into view.
                    onActiveFocusChanged: {
                        if (!activeFocus) {
                            return;
                        }
                        if (x < strip.contentX) {
                            strip.contentX = Math.max(0, x - 8);
                        } else if (x + width > strip.contentX + strip.width) {
                            strip.contentX = Math.min(x + width + 8 - strip.width,
                                                      strip.contentWidth - strip.width);
                        }
                    }
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: pill.title
                    Accessible.checked: pill.active
                    Accessible.onPressAction: Dashboard.selectPill(index)
                    Rectangle {
                        anchors.fill: parent
                        visible: !pillArea.pill.active
                        radius: height / 2
                        color: Theme.fade(Theme.palette.primary,
                                          pillArea.containsMouse ? 0.07 : 0.045)
                        border.width: pillArea.activeFocus ? 1 : 0
                        border.color: Theme.palette.accent
                    }
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: pillArea.pill.symbol
                            pointSize: 11
                            color: pillArea.pill.active ? "white" : Theme.palette.primary
                        }
                        PanelLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: pillArea.pill.title
                            size: 12
                            font.weight: Font.DemiBold
                            color: pillArea.pill.active ? "white" : Theme.palette.primary
                        }
                    }
                    Menu {
                        id: menu
                        MenuItem {
                            objectName: "deletePreset"
                            text: Dashboard.texts.deletePreset
                            onTriggered: Dashboard.deletePill(pillArea.index)
                        }
                    }
                }
            }
        }
    }

    // More pills beyond an edge: the row fades out there.
    component EdgeFade: Rectangle {
        property bool atStart: false
        width: 28
        radius: root.radius
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: atStart ? Theme.windowColor : "transparent" }
            GradientStop { position: 1; color: atStart ? "transparent" : Theme.windowColor }
        }
    }
    EdgeFade {
        anchors.left: parent.left
        atStart: true
        visible: strip.contentX > 1
    }
    EdgeFade {
        anchors.right: parent.right
        visible: strip.contentX + strip.width < strip.contentWidth - 1
    }
}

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

        // The capsule under the active pill. It is put there when the row is laid out or shown,
        // and slides only when the selection moves to another pill.
        Rectangle {
            id: capsule
            objectName: "capsule"
            readonly property Item target: {
                for (let i = 0; i < pillRepeater.count; ++i) {
                    const item = pillRepeater.itemAt(i);
                    if (item && item.pill.active) {
                        return item;
                    }
                }
                return null;
            }
            readonly property real targetX: target ? target.x : 0
            readonly property real targetWidth: target ? target.width : 0
            // The pill it was last put under, by title: a pill's item may come and go.
            property string placedAt: ""
            visible: target !== null
            height: strip.height
            radius: height / 2
            color: target ? target.pill.activeFill : "transparent"
            function place() {
                const title = target ? target.pill.title : "";
                const slides = placedAt !== "" && title !== "" && placedAt !== title;
                placedAt = title;
                if (slides || xSpring.running) {
                    xSpring.to = targetX;
                    widthSpring.to = targetWidth;
                    xSpring.restart();
                    widthSpring.restart();
                } else {
                    x = targetX;
                    width = targetWidth;
                }
                if (target) {
                    strip.contentX = Dashboard.revealOffset(strip.contentX, strip.width,
                                                            strip.contentWidth, targetX,
                                                            targetWidth, 8);
                }
            }
            onTargetChanged: place()
            onTargetXChanged: place()
            onTargetWidthChanged: place()
            Component.onCompleted: place()
            SpringAnimation {
                id: xSpring
                target: capsule
                property: "x"
                spring: 4
                damping: 0.42
            }
            SpringAnimation {
                id: widthSpring
                target: capsule
                property: "width"
                spring: 4
                damping: 0.42
            }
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
                        if (activeFocus) {
                            strip.contentX = Dashboard.revealOffset(
                                strip.contentX, strip.width, strip.contentWidth, x, width, 8);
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
                    PanelMenu {
                        id: menu
                        PanelMenuItem {
                            objectName: "deletePreset"
                            text: Dashboard.texts.deletePreset
                            title: Dashboard.texts.deletePreset
                            symbol: "trash"
                            destructive: true
                            onTriggered: Dashboard.deletePill(pillArea.index)
                        }
                    }
                }
            }
        }
    }

    // A mouse's vertical wheel over an overflowing row scrolls the row, not the page.
    MouseArea {
        anchors.fill: strip
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            if (strip.contentWidth <= strip.width) {
                wheel.accepted = false;
                return;
            }
            strip.contentX = Dashboard.wheelOffset(strip.contentX, strip.width,
                                                   strip.contentWidth, wheel.angleDelta.x,
                                                   wheel.angleDelta.y);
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

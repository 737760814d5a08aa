import QtQuick
import Ventoral 1.0

// A capsule track filled up to a round knob. Dragging anywhere moves the knob to the pointer
// and reports the value (`moved`); `editingChanged` brackets a drag.
Item {
    id: root
    property real value: 0
    property real from: 0
    property real to: 1
    property string leadingSymbol: ""
    property color tint: Theme.palette.accent
    property bool animateExternalChanges: true
    property string accessibleName: ""
    property bool dragging: false
    readonly property bool hovered: area.containsMouse
    signal moved(real value)
    signal editingChanged(bool editing)

    // The value as drawn: the pointer's while dragging, else `value`, which a spring follows.
    // The owner writes `value` back from `moved`, so a binding of `value` is never broken here.
    property real dragValue: value
    property real shownValue: dragging ? dragValue : value
    Behavior on shownValue {
        enabled: root.animateExternalChanges && !root.dragging
        SpringAnimation {
            spring: root.motion.spring
            damping: root.motion.damping
            epsilon: Math.max(Math.abs(root.to - root.from) * 0.0005, 0.0001)
        }
    }
    readonly property var layout: Rules.slider(shownValue, from, to, width, Theme.dark)
    readonly property var motion: Rules.sliderSpring()

    implicitWidth: 200
    implicitHeight: layout.trackHeight
    Accessible.role: Accessible.Slider
    Accessible.name: accessibleName
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        const next = Rules.sliderKeyValue(root.value, root.from, root.to, event.key);
        if (next === undefined) {
            return;
        }
        event.accepted = true;
        root.editingChanged(true);
        root.moved(next);
        root.editingChanged(false);
    }
    // Its focus ring, around the track.
    Rectangle {
        objectName: "focusRing"
        visible: root.activeFocus
        x: -3
        y: -3
        width: root.layout.width + 6
        height: root.layout.trackHeight + 6
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: Theme.fade(Theme.palette.accent, 0.7)
    }

    Rectangle {
        width: root.layout.width
        height: root.layout.trackHeight
        radius: height / 2
        color: root.layout.trackFill
        border.width: root.layout.trackBorderWidth
        border.color: root.layout.trackBorder
    }
    Rectangle {
        width: root.layout.fillWidth
        height: root.layout.trackHeight
        radius: height / 2
        color: Theme.fade(root.tint, root.layout.fillOpacity)
    }
    SymbolIcon {
        visible: root.leadingSymbol !== ""
        x: root.layout.leadingSymbolInset
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        name: root.leadingSymbol
        pointSize: root.layout.leadingSymbolPointSize
        color: root.layout.leadingSymbolColor
    }
    Item {
        id: knob
        readonly property real side: root.layout.knobDiameter
        x: root.layout.knobCenterX - side / 2
        y: root.layout.knobCenterY - side / 2
        width: side
        height: side
        scale: Rules.knobScale(root.dragging, root.hovered)
        SoftShadow {
            x: -root.layout.shadowRadius
            y: -root.layout.shadowRadius + root.layout.shadowOffsetY
            width: knob.side + 2 * root.layout.shadowRadius
            height: width
            radius: root.layout.shadowRadius
            color: root.layout.shadowColor
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.layout.knobColor
            border.width: root.layout.knobBorderWidth
            border.color: root.layout.knobBorder
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        function follow(x) {
            if (!root.dragging) {
                root.dragging = true;
                root.editingChanged(true);
            }
            root.dragValue = Rules.sliderValueAt(x, root.width, root.from, root.to);
            root.moved(root.dragValue);
        }
        function finish() {
            if (root.dragging) {
                root.dragging = false;
                root.editingChanged(false);
            }
        }
        onPressed: (mouse) => follow(mouse.x)
        onPositionChanged: (mouse) => { if (pressed) follow(mouse.x); }
        onReleased: finish()
        onCanceled: finish()
    }
}

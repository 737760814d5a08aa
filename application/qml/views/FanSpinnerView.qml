import QtQuick
import Ventoral 1.0

// A tinted disc with the turning fan blades inside, lighter or stronger with the fan's speed.
Item {
    id: root
    property real rpm: 0
    property real minRPM: 0
    property real maxRPM: 0
    property real size: 44
    property color tintColor: Theme.palette.blue
    property bool windowActive: Window.active === true
    readonly property var spin: Rules.spin(rpm, minRPM, maxRPM, windowActive)
    readonly property var look: Rules.spinner(rpm, minRPM, maxRPM, size)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Fan")

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.fade(root.tintColor, root.look.fillOpacity)
        border.width: root.look.borderWidth
        border.color: Theme.fade(root.tintColor, root.look.borderOpacity)
    }
    SpinPhase { id: phase }
    SymbolIcon {
        anchors.centerIn: parent
        width: root.look.bladesSide
        height: root.look.bladesSide
        name: root.spin.symbol
        // The blades image fills its square.
        pointSize: root.look.bladesSide / 0.9
        color: root.tintColor
        rotation: phase.angleDegrees
    }
    Timer {
        interval: Math.max(1, root.spin.redrawInterval * 1000)
        running: !root.spin.paused && root.visible
        repeat: true
        triggeredOnStart: true
        onTriggered: phase.advance(Date.now() / 1000, root.spin.degreesPerSecond)
    }
}

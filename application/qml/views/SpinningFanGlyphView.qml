import QtQuick
import Ventoral 1.0

// The fan blades turning at the speed of the fan's RPM; paused while the window is inactive.
Item {
    id: root
    property real rpm: 0
    property real minRPM: 0
    property real maxRPM: 0
    property real pointSize: 16
    property color color: Theme.palette.primary
    property bool windowActive: Window.active === true
    readonly property var spin: Rules.spin(rpm, minRPM, maxRPM, windowActive)

    implicitWidth: glyph.implicitWidth
    implicitHeight: glyph.implicitHeight
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Fan")

    SpinPhase { id: phase }
    SymbolIcon {
        id: glyph
        anchors.centerIn: parent
        name: root.spin.symbol
        pointSize: root.pointSize
        color: root.color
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

import QtQuick
import Ventoral 1.0

// A settings icon: the symbol in white on a rounded square of its tint.
Item {
    id: root
    property string symbol
    property color tint: Theme.palette.blue
    property real size: Rules.settingsChrome(Theme.dark).iconSize
    readonly property var shape: Rules.settingsIcon(size)
    implicitWidth: size
    implicitHeight: size
    GradientPlate {
        anchors.fill: parent
        radius: root.shape.cornerRadius
        diagonal: false
        startColor: Qt.lighter(root.tint, 1.18)
        endColor: root.tint
    }
    SymbolIcon {
        anchors.centerIn: parent
        name: root.symbol
        pointSize: root.shape.symbolPointSize
        color: "white"
    }
}

import QtQuick
import Ventoral 1.0

Rectangle {
    implicitWidth: 400
    implicitHeight: 200
    color: Theme.windowColor
    Row {
        anchors.centerIn: parent
        spacing: 12
        SymbolIcon { name: "fanblades.fill"; pointSize: 24; color: Theme.palette.blue }
        SymbolIcon { name: "cpu"; pointSize: 24; color: Theme.palette.orange }
        Text { text: Engine.menuBarLabelText + " " + Engine.fans.length; color: Theme.palette.primary }
    }
}

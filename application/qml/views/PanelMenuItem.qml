import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A panel menu's item: its symbol and title; a destructive one in red.
MenuItem {
    id: item
    property string symbol: ""
    // Shown as written: no mnemonic is taken from an "&".
    property string title: ""
    property bool destructive: false
    readonly property var menuLook: Rules.menu(Theme.dark)
    readonly property var look: Rules.menuItem(destructive, highlighted, enabled, Theme.dark)
    implicitHeight: menuLook.itemHeight
    implicitWidth: leftPadding + rightPadding + content.implicitWidth
    leftPadding: 8
    rightPadding: 14
    Accessible.name: title
    contentItem: Row {
        id: content
        spacing: 8
        SymbolIcon {
            visible: item.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: item.symbol
            pointSize: item.menuLook.symbolPointSize
            color: item.look.content
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.title
            font.pixelSize: item.menuLook.titlePointSize
            color: item.look.content
        }
    }
    background: Rectangle {
        implicitHeight: item.menuLook.itemHeight
        radius: 5
        color: item.look.fill
    }
}

import QtQuick
import Ventoral 1.0
import "PanelToolTips.js" as ToolTips

// The popover's footer: the dashboard, the version and the "…" menu.
Item {
    // The popover: its texts, and how it makes a menu when first asked for.
    required property Item panel
    height: 26
    MouseArea {
        id: dashboard
        objectName: "dashboard"
        width: dashboardRow.implicitWidth
        height: parent.height
        hoverEnabled: true
        onClicked: Popover.openDashboard("cooling")
        KeyActivator { radius: 6; onActivated: Popover.openDashboard("cooling") }
        Accessible.role: Accessible.Button
        Accessible.name: panel.texts.dashboardTitle
        Accessible.description: panel.texts.dashboardTooltip
        Accessible.onPressAction: Popover.openDashboard("cooling")
        onContainsMouseChanged:
            ToolTips.hover(dashboard, containsMouse, () => panel.texts.dashboardTooltip)
        Row {
            id: dashboardRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PanelActionGlyph {
                systemName: "gearshape"
                size: 13
                isHovered: dashboard.containsMouse
            }
            PanelLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: panel.texts.dashboardTitle
                size: 12
                font.weight: Font.Medium
                color: dashboard.containsMouse ? Theme.palette.primary
                                               : Theme.palette.secondary
            }
        }
    }
    PanelLabel {
        anchors.right: more.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: Popover.versionText
        size: 11
        color: Theme.palette.tertiary
    }
    MouseArea {
        id: more
        objectName: "more"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: moreGlyph.implicitWidth
        height: moreGlyph.implicitHeight
        hoverEnabled: true
        property QtObject menu: null // made when first asked for
        function showMenu() {
            if (!menu) {
                menu = panel.makeMenu("PopoverFooterMenu.qml", more, {});
            }
            if (menu) {
                // Above the footer, so that it never covers the Dashboard row.
                menu.popup(more, more.width - menu.implicitWidth, -menu.implicitHeight - 4);
            }
        }
        onClicked: showMenu()
        KeyActivator { radius: 13; onActivated: more.showMenu() }
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: qsTr("More")
        Accessible.onPressAction: showMenu()
        PanelActionGlyph {
            id: moreGlyph
            systemName: "ellipsis"
            size: 14
            isHovered: more.containsMouse
        }
    }
}

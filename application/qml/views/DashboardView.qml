import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The dashboard window's content: the sidebar of sections and the selected section's page.
Item {
    id: root
    property bool windowActive: Window.active === true
    // A new dashboard starts with these: no filter and all categories, unless told otherwise.
    property string initialSensorSearchText: ""
    property string initialSensorCategory: ""
    // A section to open on (a section's id); empty: where the engine says.
    property string initialSection: ""
    Component.onCompleted: {
        Dashboard.resetViewState(initialSensorSearchText, initialSensorCategory);
        if (initialSection !== "") {
            Dashboard.selectSection(initialSection);
        }
    }
    implicitWidth: 960
    implicitHeight: 740

    Rectangle {
        anchors.fill: parent
        color: Theme.windowColor
    }
    DashboardSidebar {
        id: sidebar
        width: 236
        height: parent.height
        windowActive: root.windowActive
    }
    Rectangle {
        x: sidebar.width
        width: 1
        height: parent.height
        color: Theme.separator
    }
    DashboardBanner {
        id: trayNotice
        objectName: "trayNotice"
        visible: Dashboard.trayNotice !== ""
        x: sidebar.width + 1 + 24
        y: 16
        width: parent.width - sidebar.width - 1 - 48
        symbol: "info.circle"
        symbolSize: 17
        tint: Theme.palette.blue
        title: Dashboard.trayNotice
        titleSize: 12
        titleWeight: Font.Normal
        PanelButton {
            objectName: "dismissTrayNotice"
            borderless: true
            symbol: "xmark"
            size: 11
            symbolColor: Theme.palette.secondary
            tooltip: qsTr("Dismiss")
            onClicked: Dashboard.dismissTrayNotice()
        }
    }
    Loader {
        id: page
        objectName: "page"
        x: sidebar.width + 1
        y: trayNotice.visible ? trayNotice.y + trayNotice.height : 0
        width: parent.width - x
        height: parent.height - y
        sourceComponent: {
            switch (Engine.selectedDashboardSection) {
            case "cooling": return cooling;
            case "sensors": return sensors;
            case "batteryPower": return batteryPower;
            default: return menuBar;
            }
        }
    }
    Component { id: cooling; CoolingPage {} }
    Component { id: sensors; SensorsPage {} }
    Component { id: batteryPower; BatteryPowerPageView {} }
    Component { id: menuBar; MenuBarPageView {} }
}

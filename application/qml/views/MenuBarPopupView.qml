import QtQuick
import Ventoral 1.0
import "PanelToolTips.js" as ToolTips

// The panel that drops down from the tray item: a summary, and the battery's details.
Item {
    id: root
    property bool showsStandaloneBackground: false
    // Rounded only where a compositor shows the corners' outside as the desktop.
    property real cornerRadius: 0
    // Read once per panel: each read of the map builds it anew.
    readonly property var texts: Popover.texts
    // "summary" or "batteryDetails"; a new panel starts at the summary.
    property string route: "summary"

    implicitWidth: 332
    implicitHeight: (route === "summary" ? page : detailsPage).implicitHeight + 28
    width: 332

    function showDetails() {
        route = "batteryDetails";
        Popover.showDetails(true);
    }
    function showSummary() {
        route = "summary";
        Popover.showDetails(false);
    }
    // A menu from its file, made when first asked for; null, and said why, if it cannot be.
    function makeMenu(file, parent, properties) {
        const component = Qt.createComponent(file);
        const menu = component.createObject(parent, properties);
        if (menu === null) {
            console.warn(file + " could not be made: " + component.errorString());
        }
        return menu;
    }

    MaterialBackground {
        objectName: "standaloneBackground"
        anchors.fill: parent
        visible: root.showsStandaloneBackground
        translucent: true
        radius: root.cornerRadius
        // Its edge: on a light desktop the window colour alone does not part it from what is
        // behind.
        border.width: 1
        border.color: Theme.separator
    }
    Loader {
        id: page
        x: 14
        y: 14
        width: parent.width - 28
        active: root.route === "summary"
        sourceComponent: summary
    }
    // By its file's name: loading it loads Qt Quick Controls, which the summary does without.
    Loader {
        id: detailsPage
        x: 14
        y: 14
        width: parent.width - 28
        active: root.route !== "summary"
        source: "PopoverBatteryDetails.qml"
    }
    Connections {
        target: detailsPage.item
        function onSummaryRequested() { root.showSummary(); }
    }

    Component {
        id: summary
        Column {
            width: page.width
            spacing: 9

            // Battery module.
            Column {
                width: parent.width
                spacing: 9
                MouseArea {
                    id: batteryHeader
                    width: parent.width
                    height: batteryRow.implicitHeight + 8
                    hoverEnabled: true
                    onClicked: root.showDetails()
                    KeyActivator { radius: 10; onActivated: root.showDetails() }
                    Accessible.role: Accessible.Button
                    Accessible.name: Engine.batteryState.summaryTitle
                    Accessible.description: root.texts.batteryHeaderTooltip
                    Accessible.onPressAction: root.showDetails()
                    onContainsMouseChanged:
                        ToolTips.hover(batteryHeader, containsMouse, () => root.texts.batteryHeaderTooltip)
                    Rectangle {
                        anchors.fill: parent
                        radius: 9
                        color: batteryHeader.containsMouse ? Theme.fade(Theme.palette.primary, 0.07)
                                                           : "transparent"
                    }
                    Row {
                        id: batteryRow
                        x: 4
                        width: parent.width - 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 32
                            height: 32
                            radius: 16
                            color: Engine.batteryState.isCharging
                                   ? Theme.fade(Theme.palette.green, 0.16)
                                   : Theme.fade(Theme.palette.primary, 0.06)
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: Engine.batteryState.symbolName
                                pointSize: 14
                                color: Popover.batteryAccent
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 32 - chevron.width - 2 * parent.spacing
                            spacing: 1.5
                            Row {
                                spacing: 6
                                PanelLabel {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: Engine.batteryState.summaryTitle
                                    size: 13.5
                                    font.weight: Font.DemiBold
                                }
                                Rectangle {
                                    visible: Popover.healthCapsule !== undefined
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: health.implicitWidth + 10
                                    height: health.implicitHeight + 3
                                    radius: height / 2
                                    color: Theme.fade(Theme.palette.primary, 0.07)
                                    PanelLabel {
                                        id: health
                                        anchors.centerIn: parent
                                        text: visible ? Popover.healthCapsule + root.texts.healthSuffix : ""
                                        size: 10
                                        color: Theme.palette.secondary
                                    }
                                }
                            }
                            ElidedLabel {
                                objectName: "batterySubtitle"
                                width: parent.width
                                text: Engine.batteryState.summarySubtitle
                                size: 11.5
                                color: Theme.palette.secondary
                            }
                        }
                        SymbolIcon {
                            id: chevron
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            pointSize: 11
                            color: Theme.palette.secondary
                        }
                    }
                }
                PowerInfoBarView {
                    width: parent.width
                    state: Engine.powerInfoBar
                }
                PopoverLowPowerButton { width: parent.width }
            }

            PopoverDivider {}

            // Cooling header.
            PopoverCoolingSection {
                width: parent.width
                texts: root.texts
            }

            // Presets.
            Column {
                width: parent.width
                spacing: 6
                Grid {
                    id: builtins
                    width: parent.width
                    columns: 2
                    spacing: 6
                    // Read once per change.
                    readonly property var pills: Popover.builtinPills
                    // By count: a change of selection keeps the pills, and the keyboard's focus.
                    Repeater {
                        model: builtins.pills.length
                        delegate: MouseArea {
                            required property int index
                            readonly property var modelData: builtins.pills[index]
                            objectName: "builtin-" + index
                            width: (builtins.width - builtins.spacing) / 2
                            height: 30
                            onClicked: Popover.selectBuiltin(index)
                            KeyActivator { radius: 8; onActivated: Popover.selectBuiltin(index) }
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: modelData.title
                            Accessible.checked: modelData.active
                            Accessible.onPressAction: Popover.selectBuiltin(index)
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: parent.modelData.fill
                            }
                            Row {
                                x: 9
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Item {
                                    width: 14
                                    height: pillIcon.implicitHeight
                                    anchors.verticalCenter: parent.verticalCenter
                                    SymbolIcon {
                                        id: pillIcon
                                        anchors.centerIn: parent
                                        name: modelData.symbol
                                        pointSize: 10.5
                                        color: modelData.iconColor
                                    }
                                }
                                PanelLabel {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.title
                                    size: 11.5
                                    color: modelData.titleColor
                                }
                            }
                        }
                    }
                }
                Column {
                    id: customs
                    // Read once per change.
                    readonly property var pills: Popover.customPills
                    visible: pills.length > 0
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: customs.pills.length
                        delegate: MouseArea {
                            id: customPill
                            required property int index
                            readonly property var modelData: customs.pills[index]
                            property QtObject menu: null // made when first asked for
                            objectName: "custom-" + index
                            width: parent.width
                            height: 28
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: (mouse) => {
                                if (mouse.button === Qt.RightButton) {
                                    if (!menu) {
                                        menu = root.makeMenu("PopoverPresetMenu.qml", customPill,
                                                             { pill: customPill });
                                    }
                                    if (menu) {
                                        menu.popup();
                                    }
                                } else {
                                    Popover.selectCustom(index);
                                }
                            }
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: modelData.title
                            Accessible.checked: modelData.active
                            Accessible.onPressAction: Popover.selectCustom(index)
                            KeyActivator { radius: 8; onActivated: Popover.selectCustom(customPill.index) }
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: customPill.modelData.fill
                            }
                            Row {
                                id: customRow
                                x: 9
                                width: parent.width - 18
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                SymbolIcon {
                                    id: customIcon
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: customPill.modelData.symbol
                                    pointSize: 10.5
                                    color: customPill.modelData.iconColor
                                }
                                ElidedLabel {
                                    objectName: "customTitle"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, customRow.width
                                                    - customIcon.width - customRow.spacing)
                                    text: customPill.modelData.title
                                    size: 11.5
                                    color: customPill.modelData.titleColor
                                }
                            }
                        }
                    }
                }
            }

            // Manual speed of the first fan.
            Column {
                id: manual
                readonly property var section: Popover.manualSlider
                visible: section !== undefined
                width: parent.width
                spacing: 6
                Item {
                    width: parent.width
                    height: manualTitle.implicitHeight
                    PanelLabel {
                        id: manualTitle
                        text: root.texts.manualTitle
                        size: 11.5
                        font.weight: Font.Medium
                        color: Theme.palette.secondary
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        PanelLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: manual.visible ? manual.section.valueText : ""
                            size: 11.5
                            font.weight: Font.Medium
                            color: manual.visible ? manual.section.valueColor : "transparent"
                        }
                        MouseArea {
                            id: reset
                            objectName: "restoreAuto"
                            visible: manual.visible && manual.section.showsReset
                            anchors.verticalCenter: parent.verticalCenter
                            width: resetGlyph.implicitWidth
                            height: resetGlyph.implicitHeight
                            hoverEnabled: true
                            onClicked: Popover.restoreAuto()
                            KeyActivator { radius: 8; onActivated: Popover.restoreAuto() }
                            Accessible.role: Accessible.Button
                            Accessible.name: root.texts.resetTooltip
                            Accessible.onPressAction: Popover.restoreAuto()
                            onContainsMouseChanged:
                                ToolTips.hover(reset, containsMouse, () => root.texts.resetTooltip)
                            SymbolIcon {
                                id: resetGlyph
                                name: "arrow.counterclockwise"
                                pointSize: 10.5
                                color: Theme.palette.secondary
                            }
                        }
                    }
                }
                PanelCapsuleSlider {
                    objectName: "manualSlider"
                    width: parent.width
                    from: manual.visible ? manual.section.lower : 0
                    to: manual.visible ? manual.section.upper : 1
                    value: manual.visible ? manual.section.value : 0
                    leadingSymbol: "fanblades.fill"
                    tint: Theme.palette.teal
                    animateExternalChanges: manual.visible && manual.section.animatesExternalChanges
                    accessibleName: root.texts.manualTitle
                    onMoved: (v) => Engine.setManualRPM(manual.section.fanId, v)
                }
            }

            PopoverDivider {}

            // Footer.
            PopoverFooter {
                width: parent.width
                panel: root
            }
        }
    }
}

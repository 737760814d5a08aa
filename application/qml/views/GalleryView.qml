import QtQuick
import Ventoral 1.0

// Every small component, in the states worth looking at: the engine's own state where a
// component reads it, and the edge cases beside it.
MaterialBackground {
    id: root
    implicitWidth: 1180
    implicitHeight: columns.implicitHeight + 48

    function metric(id, kind, value, label, fraction) {
        return { id: id, kind: kind, value: value, label: label, detail: null, help: null,
                 watts: 0, fraction: fraction };
    }
    readonly property var adapter: metric("input", "input", "62.7 W", "Adapter", 1)
    readonly property var oneDestination: ({ input: adapter,
        destinations: [metric("system", "system", "18.4 W", "System", 1)] })
    readonly property var fourDestinations: ({ input: adapter, destinations: [
        metric("system", "system", "56.4 W", "System", 0.9),
        metric("display", "display", "3.1 W", "Display", 0.05),
        metric("usb", "usb", "1.9 W", "USB-C", 0.03),
        metric("charging", "charging", "1.3 W", "Charging", 0.02)] })
    readonly property var zeroAndFormSwitch: ({ input: adapter, destinations: [
        metric("system", "system", "12.0 W", "System", 0.6),
        metric("display", "display", "2.4 W", "Display", 0.19),
        metric("charging", "charging", "4.1 W", "Charging", 0.26),
        metric("usb", "usb", "0.0 W", "USB-C", 0)] })
    readonly property var noInput: ({ input: null, destinations: [
        metric("system", "system", "6.9 W", "System", 0.8),
        metric("display", "display", "1.8 W", "Display", 0.2)] })
    readonly property var infoBarWithoutReading: ({ items: [
        { kind: "inputDisconnected", value: null, helpText: "No adapter" },
        { kind: "batteryDischarging", value: "7.4 W", helpText: "Battery" },
        { kind: "system", value: null, helpText: "System" }] })
    function history(values) {
        let points = [];
        for (let i = 0; i < values.length; ++i) {
            points.push({ id: "", timestamp: i, inputWatts: values[i][0],
                          systemWatts: values[i][1], batteryWatts: 0, displayWatts: 0 });
        }
        return points;
    }

    component Caption: PanelLabel {
        size: 10.5
        color: Theme.palette.tertiary
    }
    component Section: Column {
        property alias title: heading.text
        default property alias content: body.data
        spacing: 8
        width: parent ? parent.width : 540
        PanelLabel {
            id: heading
            size: 13
            font.weight: Font.DemiBold
            color: Theme.palette.secondary
        }
        Column {
            id: body
            width: parent.width
            spacing: 10
        }
    }
    component Labelled: Column {
        property alias caption: text.text
        default property alias content: slot.data
        spacing: 4
        Item {
            id: slot
            width: childrenRect.width
            height: childrenRect.height
        }
        Caption { id: text }
    }

    Row {
        id: columns
        x: 24
        y: 24
        spacing: 40
        Column {
            width: 540
            spacing: 26

            Section {
                title: "Spinning glyphs"
                Row {
                    spacing: 22
                    Labelled {
                        caption: "40 RPM: stands"
                        SpinningFanGlyphView { rpm: 40; minRPM: 1200; maxRPM: 6500; pointSize: 22 }
                    }
                    Labelled {
                        caption: "minimum: 55°/s"
                        SpinningFanGlyphView { rpm: 1200; minRPM: 1200; maxRPM: 6500; pointSize: 22 }
                    }
                    Labelled {
                        caption: "maximum: 680°/s"
                        SpinningFanGlyphView { rpm: 6500; minRPM: 1200; maxRPM: 6500; pointSize: 22 }
                    }
                    Labelled {
                        caption: "spinner, 0"
                        FanSpinnerView { rpm: 0; minRPM: 1200; maxRPM: 6500; size: 44 }
                    }
                    Labelled {
                        caption: "half"
                        FanSpinnerView {
                            rpm: 3850; minRPM: 1200; maxRPM: 6500; size: 44
                            tintColor: Theme.palette.teal
                        }
                    }
                    Labelled {
                        caption: "full"
                        FanSpinnerView {
                            rpm: 6500; minRPM: 1200; maxRPM: 6500; size: 44
                            tintColor: Theme.palette.orange
                        }
                    }
                }
            }

            Section {
                title: "Thermal gauges"
                Row {
                    spacing: 18
                    ThermalGaugeView { temperature: Engine.cpuTemperature; title: "CPU (engine)"; icon: "cpu" }
                    ThermalGaugeView { temperature: 65; minTemp: 25; maxTemp: 105; title: "65 in 25–105" }
                    ThermalGaugeView { temperature: 110; title: "110 °C"; icon: "exclamationmark.triangle.fill" }
                    ThermalGaugeView { temperature: 60; minTemp: 60; maxTemp: 60; title: "empty range" }
                    ThermalGaugeView { temperature: NaN; title: "no reading"; icon: "display" }
                }
            }

            Section {
                title: "Capsule sliders (300 wide, 1000–6000 RPM)"
                Repeater {
                    model: [1000, 3500, 6000]
                    delegate: Labelled {
                        required property var modelData
                        caption: modelData + " RPM"
                        PanelCapsuleSlider {
                            width: 300; from: 1000; to: 6000; value: modelData
                            leadingSymbol: "fanblades.fill"; tint: Theme.palette.blue
                        }
                    }
                }
                Labelled {
                    caption: "a range with no width: the knob at the start"
                    PanelCapsuleSlider { width: 300; from: 2000; to: 2000; value: 2000 }
                }
            }

            Section {
                title: "Detail rows"
                PanelDetailRowsView {
                    width: 360
                    showDividers: true
                    rows: [
                        { id: "a", label: "Condition", value: "Normal", valueTint: "positive" },
                        { id: "b", label: "Cycle Count", value: "214", valueTint: "primary" },
                        { id: "c", label: "Temperature", value: "41.0 °C", valueTint: "caution" },
                        { id: "d", label: "Health", value: "61%", valueTint: "critical" },
                        { id: "e", label: "Uptime", value: "1d 2h 3m", valueTint: "secondary" }]
                }
                PanelDetailRowsView {
                    width: 360
                    rows: [
                        { id: "v", label: "Voltage", value: "12.61 V", valueTint: "primary" },
                        { id: "i", label: "Current", value: "+2.85 A", valueTint: "positive" }]
                }
            }

            Section {
                title: "Navigation and hover glyphs"
                NavigationBackRow {
                    width: 360
                    title: "Battery"
                    Row {
                        spacing: 4
                        PanelActionGlyph { systemName: "gearshape"; size: 13 }
                        PanelActionGlyph { systemName: "power"; size: 13; isHovered: true }
                    }
                }
            }
        }

        Column {
            width: 560
            spacing: 26

            Section {
                title: "Settings chrome"
                TrioSettingsGroup {
                    width: 540
                    title: "Status item"
                    footnote: "Shown in the panel beside the clock."
                    TrioSettingsToggleRow {
                        symbol: "fanblades.fill"; tint: Theme.palette.blue
                        title: "Show icon"; subtitle: "The Trio ring or the classic fan"
                        isOn: true
                    }
                    TrioSettingsDivider {}
                    TrioSettingsToggleRow {
                        symbol: "thermometer.medium"; tint: Theme.palette.orange
                        title: "CPU temperature"; isOn: false
                    }
                    TrioSettingsDivider {}
                    TrioSettingsPictureRow {
                        symbol: "square.grid.2x2"; tint: Theme.palette.indigo
                        title: "Bottom"; subtitle: "What the ring shows under the fan"
                        options: ["dots", "arc", "hidden"]
                        selection: "arc"
                        previewSize: Qt.size(64, 40)
                        caption: function (o) { return o; }
                        preview: Component {
                            Rectangle { color: Theme.fade(Theme.palette.primary, 0.06) }
                        }
                    }
                }
            }

            Section {
                title: "Live preview (engine)"
                MenuBarLivePreviewCard { width: 540; isDarkBackground: true }
                MenuBarLivePreviewCard { width: 540; isDarkBackground: false }
            }

            Section {
                title: "Power info bar"
                PowerInfoBarView { width: 540; state: Engine.powerInfoBar }
                PowerInfoBarView { width: 540; state: root.infoBarWithoutReading }
            }

            Section {
                title: "Power flow"
                Labelled {
                    caption: "engine, popover widths 64 / 98"
                    BatteryPowerFlowView {
                        width: 300
                        state: Engine.powerFlow === undefined ? root.noInput : Engine.powerFlow
                    }
                }
                Row {
                    spacing: 20
                    Labelled {
                        caption: "one destination"
                        BatteryPowerFlowView { width: 260; state: root.oneDestination }
                    }
                    Labelled {
                        caption: "0.9 / 0.05 / 0.03 / 0.02"
                        BatteryPowerFlowView { width: 260; state: root.fourDestinations }
                    }
                }
                Row {
                    spacing: 20
                    Labelled {
                        caption: "f 0 and the 30 / 34 switch, dashboard widths"
                        BatteryPowerFlowView {
                            width: 300; sourceCardWidth: 88; branchCardWidth: 142
                            state: root.zeroAndFormSwitch
                        }
                    }
                    Labelled {
                        caption: "no input"
                        BatteryPowerFlowView { width: 220; state: root.noInput }
                    }
                }
            }

            Section {
                title: "Power history"
                PowerHistoryChartView { width: 540; points: Engine.powerHistory }
                Labelled {
                    caption: "one point: still collecting, scale 15"
                    PowerHistoryChartView { width: 540; points: root.history([[0, 5]]) }
                }
                Labelled {
                    caption: "largest reading 23.2 W: scale 30"
                    PowerHistoryChartView {
                        width: 540
                        points: root.history([[20, 8], [22, 11], [23.2, 14.5], [21, 12]])
                    }
                }
            }

            Section {
                title: "High energy applications"
                HighEnergyAppsListView { width: 540; apps: Engine.topEnergyApps }
                HighEnergyAppsListView { width: 540; apps: Engine.topEnergyApps; compact: true }
                HighEnergyAppsListView { width: 540; apps: []; compact: true }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// The menu-bar page: a live preview of the tray item, the icon's design with miniatures of each
// choice, the text readouts beside it, and starting at login.
Item {
    id: root

    // The header and preview stay; the groups below them scroll.
    Column {
        id: top
        x: 24
        y: 26
        width: parent.width - 48
        spacing: 14
        DashboardPageHeader {
            title: Dashboard.sectionTitle("menuBar")
            subtitle: MenuBarPage.texts.subtitle
        }
        MenuBarLivePreviewCard {
            id: preview
            objectName: "preview"
            width: parent.width
            onIsDarkBackgroundChanged: {
                if (isDarkBackground !== MenuBarPage.previewIsDark) {
                    MenuBarPage.previewIsDark = isDarkBackground;
                }
            }
            Binding on isDarkBackground { value: MenuBarPage.previewIsDark }
        }
    }
    PanelDivider {
        id: divider
        y: top.y + top.height + 14
        width: parent.width
        opacity: 0.5
    }
    DashboardPage {
        objectName: "settings"
        y: divider.y + 1
        width: parent.width
        height: parent.height - y
        spacing: 18

        // A miniature's ground, matching the preview's background; it holds the Loader's option.
        component Tile: Rectangle {
            readonly property string option: parent ? parent.option : ""
            radius: 6
            color: MenuBarPage.previewIsDark ? "#1c1c22" : "#eceef2"
        }
        // A Trio image at its point size (the image has twice the pixels).
        component Miniature: ImageItem {
            property real pointSize: 23
            anchors.centerIn: parent
            width: pointSize
            height: pointSize
        }
        component ToggleRow: TrioSettingsToggleRow {
            required property var row
            objectName: "toggle-" + row.field
            width: parent.width
            symbol: row.symbol
            tint: row.tint
            title: row.title
            subtitle: row.subtitle
            isOn: row.isOn
            onToggled: (on) => MenuBarPage.setField(row.field, on)
        }
        component PictureRow: TrioSettingsPictureRow {
            required property var row
            objectName: "picture-" + row.field
            width: parent.width
            symbol: row.symbol
            tint: row.tint
            title: row.title
            subtitle: row.subtitle
            options: row.options.map(o => o.value)
            selection: row.selected
            caption: function (value) {
                const found = row.options.find(o => o.value === value);
                return found ? found.caption : value;
            }
            onSelected: (value) => MenuBarPage.setField(row.field, value)
        }

        TrioSettingsGroup {
            title: MenuBarPage.texts.iconGroup
            ToggleRow { row: MenuBarPage.showIconRow }
            TrioSettingsDivider { width: parent.width }
            PictureRow {
                row: MenuBarPage.iconStyleRow
                previewSize: Qt.size(52, 52)
                preview: Component {
                    Tile {
                        SpinningFanGlyphView {
                            visible: parent.option === "fanBlades"
                            anchors.centerIn: parent
                            pointSize: 16
                            rpm: MenuBarPage.fanMiniature.rpm
                            minRPM: MenuBarPage.fanMiniature.minRPM
                            maxRPM: MenuBarPage.fanMiniature.maxRPM
                            color: MenuBarPage.fanMiniature.color
                        }
                        Miniature {
                            visible: parent.option !== "fanBlades"
                            pointSize: 22
                            image: (MenuBarPage.miniatureRevision,
                                    MenuBarPage.iconStyleMiniature(parent.option))
                        }
                    }
                }
            }
            TrioSettingsDivider { width: parent.width }
            PictureRow {
                row: MenuBarPage.trayIconPanelRow
                preview: Component {
                    Tile {
                        color: (MenuBarPage.miniatureRevision,
                                MenuBarPage.panelTileIsDark(option)) ? "#1c1c22" : "#eceef2"
                        SpinningFanGlyphView {
                            visible: MenuBarPage.iconStyleRow.selected === "fanBlades"
                            anchors.centerIn: parent
                            pointSize: 16
                            rpm: MenuBarPage.fanMiniature.rpm
                            minRPM: MenuBarPage.fanMiniature.minRPM
                            maxRPM: MenuBarPage.fanMiniature.maxRPM
                            color: (MenuBarPage.miniatureRevision,
                                    MenuBarPage.panelFanColor(parent.option))
                        }
                        Miniature {
                            visible: MenuBarPage.iconStyleRow.selected !== "fanBlades"
                            image: (MenuBarPage.miniatureRevision,
                                    MenuBarPage.panelMiniature(parent.option))
                        }
                    }
                }
            }
            Repeater {
                model: MenuBarPage.showsTrioRows ? MenuBarPage.trioRows.length : 0
                delegate: Column {
                    required property int index
                    width: parent.width
                    TrioSettingsDivider { width: parent.width }
                    PictureRow {
                        id: trioRow
                        row: MenuBarPage.trioRows[parent.index]
                        preview: Component {
                            Tile {
                                Miniature {
                                    image: (MenuBarPage.miniatureRevision,
                                            MenuBarPage.variantMiniature(trioRow.row.field,
                                                                         parent.option))
                                }
                            }
                        }
                    }
                }
            }
        }

        TrioSettingsGroup {
            title: MenuBarPage.texts.readoutsGroup
            footnote: MenuBarPage.texts.readoutsFootnote
            Repeater {
                model: MenuBarPage.readoutRows.length
                delegate: Column {
                    required property int index
                    width: parent.width
                    TrioSettingsDivider { visible: parent.index > 0; width: parent.width }
                    ToggleRow { row: MenuBarPage.readoutRows[parent.index] }
                }
            }
        }

        TrioSettingsGroup {
            visible: MenuBarPage.offersStartAtLogin
            title: MenuBarPage.texts.loginGroup
            footnote: MenuBarPage.startAtLoginError
            TrioSettingsToggleRow {
                objectName: "startAtLogin"
                width: parent.width
                symbol: "power"
                tint: Theme.palette.green
                title: MenuBarPage.texts.startAtLogin
                subtitle: MenuBarPage.texts.startAtLoginSubtitle
                isOn: MenuBarPage.startsAtLogin
                onToggled: (on) => MenuBarPage.setStartsAtLogin(on)
            }
        }
    }
}

import QtQuick
import Ventoral 1.0

// A settings row with an icon and a switch.
TrioSettingsRow {
    id: root
    property string symbol
    property color tint: Theme.palette.blue
    property bool isOn: false
    signal toggled(bool on)

    leading: Component {
        TrioSettingsIcon { symbol: root.symbol; tint: root.tint }
    }
    trailing: Component {
        PanelSwitch {
            checked: root.isOn
            accessibleName: root.title
            onToggled: (on) => root.toggled(on)
        }
    }
}

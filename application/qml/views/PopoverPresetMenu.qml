import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// A custom preset's menu, made when first asked for: the summary, built on every opening,
// does without Qt Quick Controls.
PanelMenu {
    // The preset's pill, the menu's parent: the menu goes with it.
    required property Item pill
    PanelMenuItem {
        objectName: "deletePreset"
        text: Popover.texts.deletePreset
        title: Popover.texts.deletePreset
        symbol: "trash"
        destructive: true
        onTriggered: Popover.deleteCustom(pill.index)
    }
}

import QtQuick
import Ventoral 1.0

// The hairline between settings rows.
PanelDivider {
    inset: Rules.settingsChrome(Theme.dark).dividerInset
    opacity: Rules.settingsChrome(Theme.dark).dividerOpacity
}

import QtQuick

// The popover's hairline between its sections, fainter than the dashboard's.
PanelDivider { opacity: 0.45 }

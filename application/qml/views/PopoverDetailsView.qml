import QtQuick

// The popover's battery details, on their own background.
MenuBarPopupView {
    showsStandaloneBackground: true
    route: "batteryDetails"
}

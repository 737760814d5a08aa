import QtQuick

// The popover's summary, on its own background.
MenuBarPopupView {
    showsStandaloneBackground: true
    route: "summary"
}

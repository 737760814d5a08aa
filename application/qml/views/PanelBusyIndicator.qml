import QtQuick
import QtQuick.Controls

// A turning spinner, in a file of its own: loaded only while something is at work, so that
// panels without one never load Qt Quick Controls.
BusyIndicator {
    running: true
    padding: 0
}

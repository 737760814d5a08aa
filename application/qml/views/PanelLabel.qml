import QtQuick
import Ventoral 1.0

// One line of panel text at a size in points; `shrink` lets it scale down to `minimumScale` of
// its size to fit its width.
Text {
    property real size: 13
    property bool shrink: false
    property real minimumScale: 0.8
    font.pixelSize: Math.round(size)
    color: Theme.palette.primary
    maximumLineCount: 1
    elide: shrink ? Text.ElideNone : Text.ElideRight
    fontSizeMode: shrink ? Text.HorizontalFit : Text.FixedSize
    minimumPixelSize: Math.max(1, Math.round(size * minimumScale))
    verticalAlignment: Text.AlignVCenter
}

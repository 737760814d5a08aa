.pragma library

// Tooltips made on the first hover of their area, not with the panel: an item per tooltip on
// every opening costs more than the tooltips are worth, and the bubble, from Qt Quick Controls,
// loads that library.

let bubble = null;

// The tooltip `area` has made, or null.
function tipOf(area) {
    const children = area.children;
    for (let i = 0; i < children.length; ++i) {
        if (children[i].objectName === "tooltip") {
            return children[i];
        }
    }
    return null;
}

// Shows or hides the tooltip of `area`; `text` is a function, so that the text follows changes.
function hover(area, hovered, text) {
    let tip = tipOf(area);
    if (tip === null) {
        if (!hovered) {
            return;
        }
        if (bubble === null) {
            bubble = Qt.createComponent("PanelToolTipBubble.qml");
        }
        tip = bubble.createObject(area, { text: Qt.binding(text) });
        if (tip === null) {
            console.warn("a tooltip could not be made: " + bubble.errorString());
            return;
        }
    }
    tip.shown = hovered;
}

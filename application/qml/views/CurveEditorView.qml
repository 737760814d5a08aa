import QtQuick
import QtQuick.Controls
import Ventoral 1.0

// Draws a custom fan curve: temperature across, fan speed up, saved as a preset that becomes
// the active selection.
Rectangle {
    id: root
    // [point index, temperature, percentage]: a drag in progress to show, for pictures of one.
    property var pendingDrag: null
    readonly property alias editor: editorModel
    width: parent ? parent.width : 680
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.fade(Theme.palette.primary, 0.08)

    CurveEditorModel {
        id: editorModel
        engine: Engine
        plotWidth: plot.width
        plotHeight: plot.height
    }
    Component.onCompleted: {
        if (pendingDrag) {
            editorModel.dragToValues(pendingDrag[0], pendingDrag[1], pendingDrag[2]);
        }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, 30)
            Row {
                id: heading
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 7
                    color: Theme.fade(Theme.palette.indigo, 0.16)
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "chart.xyaxis.line"
                        pointSize: 13
                        color: Theme.palette.indigo
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: column.width - 36 - headerControls.width - 10
                    spacing: 2
                    ElidedLabel {
                        width: parent.width
                        objectName: "editorTitle"
                        text: editorModel.title
                        size: 13.5
                        font.weight: Font.DemiBold
                    }
                    PanelLabel {
                        width: parent.width
                        text: editorModel.texts.subtitle
                        size: 11.5
                        color: Theme.palette.secondary
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                    }
                }
            }
            Row {
                id: headerControls
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                PanelButton {
                    objectName: "newCurve"
                    visible: editorModel.isEditing
                    anchors.verticalCenter: parent.verticalCenter
                    title: editorModel.texts.newCurve
                    symbol: "plus"
                    onClicked: editorModel.newCurve()
                }
                PanelLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: editorModel.texts.sensor
                    size: 12
                }
                PanelPicker {
                    objectName: "sensorPicker"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 185
                    popup.width: Math.max(width, 340)
                    model: editorModel.sourceChoices
                    currentIndex: editorModel.sourceIndex
                    displayText: editorModel.sourceTitle
                    onActivated: (index) => editorModel.sourceIndex = index
                    Accessible.name: editorModel.texts.sensor
                }
            }
        }

        Row {
            width: parent.width
            spacing: 10
            PanelTextField {
                id: name
                objectName: "presetName"
                width: parent.width - parent.spacing * (deleteButton.visible ? 2 : 1)
                       - (deleteButton.visible ? deleteButton.width : 0) - saveButton.width
                placeholderText: editorModel.texts.namePlaceholder
                text: editorModel.presetName
                onTextEdited: editorModel.presetName = text
                Accessible.name: editorModel.texts.namePlaceholder
            }
            PanelButton {
                id: deleteButton
                objectName: "deleteCurve"
                visible: editorModel.isEditing
                anchors.verticalCenter: parent.verticalCenter
                title: editorModel.texts.deleteTitle
                symbol: "trash"
                destructive: true
                onClicked: editorModel.deletePreset()
            }
            PanelButton {
                id: saveButton
                objectName: "saveCurve"
                anchors.verticalCenter: parent.verticalCenter
                enabled: editorModel.saveProblem === ""
                tooltip: editorModel.saveProblem
                prominent: true
                title: editorModel.saveTitle
                symbol: "checkmark.circle.fill"
                size: 12.5
                weight: Font.DemiBold
                onClicked: editorModel.save()
            }
        }

        // The sensors of a mix, ticked or not, by category.
        Rectangle {
            objectName: "mixList"
            visible: editorModel.choosesMix
            width: parent.width
            height: mixColumn.implicitHeight + 16
            radius: 8
            color: Theme.fade(Theme.palette.primary, Theme.dark ? 0.05 : 0.03)
            border.width: 1
            border.color: Theme.fade(Theme.palette.primary, 0.08)
            Column {
                id: mixColumn
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 6
                PanelTextField {
                    objectName: "mixFilter"
                    visible: editorModel.offersMixFilter
                    width: Math.min(parent.width, 240)
                    placeholderText: editorModel.texts.filterPlaceholder
                    text: editorModel.mixFilter
                    onTextEdited: editorModel.mixFilter = text
                    Accessible.name: editorModel.texts.filterPlaceholder
                }
                Flickable {
                    id: mixFlick
                    width: parent.width
                    height: Math.min(mixGroupsColumn.implicitHeight, 150)
                    clip: true
                    contentHeight: mixGroupsColumn.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    // Keeps the chip the keyboard reached in sight.
                    function reveal(item) {
                        const top = item.mapToItem(mixGroupsColumn, 0, 0).y;
                        if (top < contentY) {
                            contentY = top;
                        } else if (top + item.height > contentY + height) {
                            contentY = top + item.height - height;
                        }
                    }
                    Column {
                        id: mixGroupsColumn
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: editorModel.mixGroups
                            delegate: Column {
                                id: group
                                required property var modelData
                                width: mixGroupsColumn.width
                                spacing: 4
                                PanelLabel {
                                    visible: group.modelData.section !== ""
                                    text: group.modelData.section
                                    size: 10.5
                                    font.weight: Font.DemiBold
                                    color: Theme.palette.secondary
                                }
                                Flow {
                                    width: parent.width
                                    spacing: 6
                                    Repeater {
                                        model: group.modelData.entries
                                        delegate: MixChip {
                                            onActiveFocusChanged: if (activeFocus) {
                                                mixFlick.reveal(this);
                                            }
                                            onToggled: (index) => editorModel.toggleMix(index)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Column {
            width: parent.width
            spacing: 8
            Item {
                id: plot
                objectName: "plot"
                width: parent.width
                height: 184

                // Drawn a little beyond the plot, so a curve along an edge keeps its width.
                CurvePlot {
                    x: -margin
                    y: -margin
                    width: parent.width + 2 * margin
                    height: parent.height + 2 * margin
                    margin: 3
                    dark: Theme.dark
                    curve: editorModel.curve
                    readingX: editorModel.readingX
                    readingY: editorModel.readingY
                    showsReading: editorModel.showsReading
                }

                Repeater {
                    model: editorModel.points.length
                    delegate: Item {
                        id: handle
                        required property int index
                        readonly property var point: editorModel.points[index]
                        readonly property real diameter: point.active ? 17 : 14
                        objectName: "handle-" + index
                        x: point.x - width / 2
                        y: point.y - height / 2
                        width: 26
                        height: 26
                        z: point.active ? 2 : 1
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Slider
                        Accessible.name: point.label
                        Keys.onPressed: (event) => {
                            event.accepted = editorModel.nudge(
                                index, event.key, (event.modifiers & Qt.ShiftModifier) !== 0);
                        }
                        // Its focus ring.
                        Rectangle {
                            visible: handle.activeFocus
                            anchors.centerIn: parent
                            width: handle.diameter + 8
                            height: handle.diameter + 8
                            radius: width / 2
                            color: "transparent"
                            border.width: 2
                            border.color: Theme.fade(Theme.palette.accent, 0.6)
                        }
                        SoftShadow {
                            anchors.centerIn: parent
                            anchors.verticalCenterOffset: 1.5
                            width: handle.diameter + 6
                            height: handle.diameter + 6
                            radius: 3
                            color: Qt.rgba(0, 0, 0, 0.2)
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: handle.diameter
                            height: handle.diameter
                            radius: width / 2
                            color: handle.point.active ? Theme.palette.accent : Theme.palette.blue
                            border.width: 2
                            border.color: "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            preventStealing: true
                            cursorShape: Qt.PointingHandCursor
                            property point pressedAt
                            property bool dragging: false
                            function follow(mouse) {
                                const p = mapToItem(plot, mouse.x, mouse.y);
                                editorModel.drag(handle.index, p.x, p.y);
                            }
                            onPressed: (mouse) => {
                                handle.forceActiveFocus();
                                editorModel.select(handle.index);
                                pressedAt = Qt.point(mouse.x, mouse.y);
                                dragging = false;
                            }
                            onPositionChanged: (mouse) => {
                                if (!dragging) {
                                    dragging = editorModel.passesDragDistance(
                                        mouse.x - pressedAt.x, mouse.y - pressedAt.y);
                                }
                                if (dragging) {
                                    follow(mouse);
                                }
                            }
                            onReleased: if (dragging) { editorModel.endDrag(); }
                            onCanceled: if (dragging) { editorModel.endDrag(); }
                        }
                        Rectangle {
                            visible: handle.point.active
                            x: parent.width / 2 + handle.point.labelDx - width / 2
                            y: parent.height / 2 + handle.point.labelDy - height / 2
                            width: label.implicitWidth + 14
                            height: label.implicitHeight + 6
                            radius: height / 2
                            color: Qt.rgba(0, 0, 0, 0.84)
                            PanelLabel {
                                id: label
                                anchors.centerIn: parent
                                text: handle.point.label
                                size: 10.5
                                font.weight: Font.DemiBold
                                color: "white"
                            }
                        }
                    }
                }
            }
            Item {
                width: parent.width
                height: current.implicitHeight
                PanelLabel {
                    text: editorModel.minLegend
                    size: 10.5
                    font.weight: Font.Medium
                    color: Theme.palette.secondary
                }
                PanelLabel {
                    id: current
                    objectName: "currentLegend"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: editorModel.currentLegend
                    size: 11.5
                    color: Theme.palette.secondary
                }
                PanelLabel {
                    anchors.right: parent.right
                    text: editorModel.maxLegend
                    size: 10.5
                    font.weight: Font.Medium
                    color: Theme.palette.secondary
                }
            }
        }

        // How quickly the fans follow the curve.
        Column {
            width: parent.width
            spacing: 6
            Row {
                objectName: "limits"
                spacing: 16
                Repeater {
                    model: editorModel.limits
                    delegate: Row {
                        id: limit
                        required property var modelData
                        spacing: 6
                        PanelLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: limit.modelData.title
                            size: 12
                        }
                        PanelTextField {
                            objectName: "limit-" + limit.modelData.field
                            anchors.verticalCenter: parent.verticalCenter
                            width: 58
                            horizontalAlignment: TextInput.AlignRight
                            placeholderText: editorModel.texts.noLimit
                            text: limit.modelData.text
                            onTextEdited: editorModel.setLimit(limit.modelData.field, text)
                            Accessible.name: limit.modelData.accessibleName
                            Accessible.description: editorModel.limitErrors[limit.modelData.field]
                            // An entry that is no value is marked where it was typed.
                            Rectangle {
                                anchors.fill: parent
                                visible: editorModel.limitErrors[limit.modelData.field] !== ""
                                radius: 7
                                color: "transparent"
                                border.width: 2
                                border.color: Theme.palette.red
                            }
                        }
                        PanelLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: limit.modelData.unit
                            size: 11.5
                            color: Theme.palette.secondary
                        }
                    }
                }
            }
            PanelLabel {
                objectName: "saveProblem"
                width: parent.width
                visible: text !== ""
                text: editorModel.saveProblem
                size: 11.5
                color: Theme.palette.red
                wrapMode: Text.WordWrap
                maximumLineCount: 3
            }
            PanelLabel {
                width: parent.width
                text: editorModel.texts.limitsHint
                size: 10.5
                color: Theme.palette.secondary
                wrapMode: Text.WordWrap
                maximumLineCount: 3
            }
        }
    }
}

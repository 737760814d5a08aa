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
            height: Math.min(mixFlow.implicitHeight + 16, 140)
            radius: 8
            color: Theme.fade(Theme.palette.primary, Theme.dark ? 0.05 : 0.03)
            border.width: 1
            border.color: Theme.fade(Theme.palette.primary, 0.08)
            Flickable {
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                contentHeight: mixFlow.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Flow {
                    id: mixFlow
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: editorModel.mixEntries
                        delegate: Rectangle {
                            id: chip
                            required property int index
                            required property var modelData
                            objectName: "mix-" + index
                            width: chipRow.implicitWidth + 16
                            height: 24
                            radius: 12
                            color: modelData.checked ? Theme.fade(Theme.palette.accent, 0.16)
                                                     : Theme.fade(Theme.palette.primary, 0.05)
                            border.width: chip.activeFocus ? 2 : 1
                            border.color: chip.activeFocus
                                          ? Theme.fade(Theme.palette.accent, 0.7)
                                          : modelData.checked ? Theme.fade(Theme.palette.accent, 0.5)
                                                              : Theme.fade(Theme.palette.primary, 0.1)
                            activeFocusOnTab: true
                            Accessible.role: Accessible.CheckBox
                            Accessible.checkable: true
                            Accessible.checked: modelData.checked
                            Accessible.name: modelData.title + ", " + modelData.reading
                            Keys.onPressed: (event) => {
                                if (!event.isAutoRepeat && Rules.isActivationKey(event.key)) {
                                    editorModel.toggleMix(index);
                                    event.accepted = true;
                                }
                            }
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 5
                                SymbolIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: chip.modelData.checked ? "checkmark.circle.fill"
                                                                 : "circle"
                                    pointSize: 11
                                    color: chip.modelData.checked ? Theme.palette.accent
                                                                  : Theme.palette.secondary
                                }
                                PanelLabel {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData.title
                                    size: 11.5
                                }
                                PanelLabel {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData.reading
                                    size: 10.5
                                    color: Theme.palette.secondary
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: editorModel.toggleMix(chip.index)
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
                    model: [
                        {field: "hysteresis", title: editorModel.texts.hysteresis,
                         unit: editorModel.texts.degrees},
                        {field: "rampUp", title: editorModel.texts.rampUp,
                         unit: editorModel.texts.percentPerSecond},
                        {field: "rampDown", title: editorModel.texts.rampDown,
                         unit: editorModel.texts.percentPerSecond}
                    ]
                    delegate: Row {
                        id: limit
                        required property var modelData
                        readonly property var state: editorModel.limits[modelData.field]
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
                            text: limit.state.text
                            onTextEdited: editorModel.setLimit(limit.modelData.field, text)
                            Accessible.name: limit.modelData.title + " (" + limit.modelData.unit + ")"
                            // An entry that is no value is marked where it was typed.
                            Rectangle {
                                anchors.fill: parent
                                visible: limit.state.error !== ""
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

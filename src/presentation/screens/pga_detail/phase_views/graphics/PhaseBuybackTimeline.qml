pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The late game's deaths on a time axis from its start to the match's end:
// a marker per death coloured by its buyback situation, the death times on
// two label lanes (under the track, and over it when two would collide;
// middle labels that fit in neither are hidden), and on hover a card with
// the death's time and outcome kept inside the visible area.
Item {
    id: root

    property var block: ({})
    readonly property var deaths: root.block.deaths ?? []
    readonly property textStyle labelStyle: PgaV3TextStyles.number(AppColors.textBody)
    readonly property textStyle axisStyle: PgaV3TextStyles.number(AppColors.textMuted, 11)
    // For tests: the layout and hover behind the view.
    readonly property alias model: timeline

    // Whole pixels, so the blocks under it keep their 1 px outlines sharp.
    implicitHeight: Math.ceil(track.height + 6 + axis.height)

    // Each label measured once per build by a Text in the style that draws
    // them: FontMetrics' advances fall short of a drawn Text's width.
    function measureLabels() {
        const widths = [];
        for (const death of root.deaths) {
            labelMeasure.text = death.timeText ?? "";
            widths.push(labelMeasure.implicitWidth);
        }
        timeline.labelWidths = widths;
        timeline.labelHeight = labelMeasure.implicitHeight;
    }

    onDeathsChanged: root.measureLabels()
    onLabelStyleChanged: root.measureLabels()
    Component.onCompleted: root.measureLabels()

    Text {
        id: labelMeasure

        visible: false
        font: root.labelStyle.font
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
    }
    PhaseBuybackTimelineModel {
        id: timeline

        deaths: root.deaths
        startSeconds: root.block.startSeconds ?? 1800
        endSeconds: root.block.endSeconds ?? 3600
        trackWidth: root.width
    }
    Item {
        id: track

        objectName: "bb-track-area"
        width: root.width
        height: timeline.areaHeight

        Rectangle {
            objectName: "bb-track"
            y: timeline.laneOffset + 8.5
            width: track.width
            height: 1
            color: AppColors.hairline
        }
        Repeater {
            model: timeline.count

            delegate: Text {
                id: label

                required property int index
                readonly property int lane: timeline.revision >= 0 ? timeline.lane(label.index) : -1

                objectName: "bb-time-" + label.index
                visible: label.lane >= 0
                x: timeline.revision >= 0 ? timeline.labelLeft(label.index) : 0
                y: timeline.revision >= 0 ? timeline.labelTop(label.index) : 0
                text: root.deaths[label.index]?.timeText ?? ""
                font: root.labelStyle.font
                color: AppColors.textBody
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
            }
        }
        Repeater {
            model: timeline.count

            delegate: Item {
                id: box

                required property int index
                readonly property var death: root.deaths[box.index] ?? ({})
                // The visible area measured on the last pointer entry.
                property rect tipBounds

                objectName: "bb-box-" + box.index
                x: (timeline.revision >= 0 ? timeline.markerX(box.index) : 0) - 9
                y: timeline.laneOffset
                width: 18
                height: 18

                PhaseBuybackMarker {
                    objectName: "bb-marker-" + box.index
                    anchors.centerIn: parent
                    // A used marker is 17 px: its centre is the death's
                    // time, not the nearest whole pixel.
                    anchors.alignWhenCentered: false
                    deathState: box.death.state ?? "ready"
                    colorRole: box.death.color ?? "good"
                    ringed: box.death.ring ?? false
                    outlined: true
                }
                HoverIntent {
                    id: intent

                    item: box
                    onHoveredChanged: {
                        if (intent.hovered)
                            timeline.enter(box.index, box.tipBounds);
                        else
                            timeline.exit(box.index);
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                    onContainsMouseChanged: {
                        if (containsMouse)
                            box.tipBounds = PgaV3ItemTiles.measureBounds(box);
                        intent.setHovered(containsMouse);
                    }
                }
            }
        }
        PgaV3ItemTip {
            objectName: "bb-tip-holder"
            x: (timeline.cardShown && timeline.revision >= 0 ? timeline.markerX(timeline.hovered) : 0) - 9
            y: timeline.laneOffset
            width: 18
            height: 18
            anchorWidth: 18
            bounds: timeline.tipBounds

            Repeater {
                model: timeline.cardShown ? 1 : 0

                delegate: Rectangle {
                    objectName: "bb-hover-card"
                    width: implicitWidth
                    height: implicitHeight
                    implicitWidth: hoverText.implicitWidth + 20
                    implicitHeight: hoverText.implicitHeight + 12
                    color: AppColors.raised
                    radius: 2
                    border.width: 1
                    border.color: AppColors.outline

                    StyledText {
                        id: hoverText

                        objectName: "bb-hover-text"
                        x: 10
                        y: 6
                        text: root.deaths[timeline.hovered]?.hoverText ?? ""
                        textStyle: DsType.small.withPixelSize(11)
                        wrapMode: Text.NoWrap
                    }
                }
            }
        }
    }
    Item {
        id: axis

        y: track.height + 6
        width: root.width
        height: Math.max(axisStart.implicitHeight, axisMiddle.implicitHeight, axisEnd.implicitHeight)

        StyledText {
            id: axisStart

            objectName: "bb-axis-start"
            anchors.left: parent.left
            text: root.block.axisStart ?? ""
            textStyle: root.axisStyle
        }
        StyledText {
            id: axisMiddle

            objectName: "bb-axis-middle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.block.axisMiddle ?? ""
            textStyle: root.axisStyle
        }
        StyledText {
            id: axisEnd

            objectName: "bb-axis-end"
            anchors.right: parent.right
            text: root.block.axisEnd ?? ""
            textStyle: root.axisStyle
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One economy curve against the rank's: caption and delta, the final value,
// the painted chart with a tooltip that follows the pointer, the time axis
// ends and the legend. An empty series shows nothing.
Rectangle {
    id: root

    property string label
    property pgaV3SparklineData series
    property string benchLabel
    property string durationLabel
    property string valueText
    property string deltaText
    property int tone: PgaV3Tone.Flat
    // The hovered sample and the pointer inside the chart; -1 and 0 when
    // nothing is hovered.
    property int hoverIndex: -1
    property real hoverX: 0
    property real hoverY: 0

    function moveTo(px: real, py: real) {
        const n = root.series.count;
        if (n <= 0)
            return;
        const x = Math.max(0, Math.min(chart.width, px));
        const y = Math.max(0, Math.min(chart.height, py));
        const index = root.series.indexAt(x, chart.width);
        if (index === root.hoverIndex && x === root.hoverX && y === root.hoverY)
            return;
        root.hoverIndex = index;
        root.hoverX = x;
        root.hoverY = y;
    }

    function clearHover() {
        root.hoverIndex = -1;
        root.hoverX = 0;
        root.hoverY = 0;
    }

    visible: root.series.count > 0
    implicitHeight: root.visible ? content.implicitHeight + 28 : 0
    color: AppColors.card
    radius: 2
    border.width: 1
    border.color: AppColors.hairline

    Column {
        id: content

        x: 16
        y: 14
        width: Math.max(0, root.width - 32)

        Item {
            width: parent.width
            height: Math.max(caption.implicitHeight, delta.implicitHeight)

            PgaV3Label {
                id: caption

                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - delta.width - 6)
                text: root.label
            }
            PgaV3DeltaBadge {
                id: delta

                objectName: "pga-spark-delta"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.deltaText
                tone: root.tone
            }
        }
        Item {
            width: 1
            height: 8
        }
        // Drawn with tabular figures at their own width, cut at the card's.
        TabularText {
            objectName: "pga-spark-value"
            width: Math.min(implicitWidth, parent.width)
            text: root.valueText
            textStyle: PgaV3TextStyles.numberXl()
        }
        Item {
            width: 1
            height: 10
        }
        PgaV3SparklineChart {
            id: chart

            objectName: "pga-spark-chart"
            width: parent.width
            height: 80
            series: root.series
            hoverIndex: hover.hovered ? root.hoverIndex : -1
            z: 1

            HoverIntent {
                id: hover

                item: chart
                onHoveredChanged: {
                    if (!hover.hovered)
                        root.clearHover();
                }
            }
            MouseArea {
                objectName: "pga-spark-pointer"
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                hoverEnabled: true
                onEntered: {
                    root.moveTo(mouseX, mouseY);
                    hover.setHovered(true);
                }
                onExited: hover.setHovered(false)
                onPositionChanged: mouse => root.moveTo(mouse.x, mouse.y)
            }
            Rectangle {
                id: tooltip

                readonly property string benchText: root.series.benchTextAt(root.hoverIndex)

                objectName: "pga-spark-tooltip"
                visible: hover.hovered && root.hoverIndex >= 0
                x: root.series.tooltipLeft(root.hoverX, chart.width)
                y: root.hoverY + 12
                width: 96
                height: tipColumn.implicitHeight + 12
                color: HoverTooltip.fill
                border.width: 1
                border.color: AppColors.outline
                radius: 2

                Column {
                    id: tipColumn

                    x: 8
                    y: 6
                    width: parent.width - 16

                    StyledText {
                        objectName: "pga-spark-tooltip-time"
                        text: root.series.timeAt(root.hoverIndex, root.durationLabel)
                        textStyle: PgaV3TextStyles.number(AppColors.textMuted, 10)
                    }
                    Item {
                        width: 1
                        height: 3
                    }
                    Row {
                        spacing: 5

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: AppColors.accent
                        }
                        StyledText {
                            objectName: "pga-spark-tooltip-you"
                            text: root.series.playerTextAt(root.hoverIndex)
                            textStyle: PgaV3TextStyles.number(AppColors.textPrimary, 11)
                        }
                    }
                    Item {
                        visible: tooltip.benchText.length > 0
                        width: 1
                        height: 2
                    }
                    Row {
                        objectName: "pga-spark-tooltip-bench-row"
                        visible: tooltip.benchText.length > 0
                        spacing: 5

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: AppColors.textMuted
                        }
                        StyledText {
                            objectName: "pga-spark-tooltip-bench"
                            text: tooltip.benchText
                            textStyle: PgaV3TextStyles.number(AppColors.textMuted, 11)
                        }
                    }
                }
            }
        }
        Item {
            width: 1
            height: 6
        }
        Item {
            width: parent.width
            height: start.implicitHeight

            StyledText {
                id: start

                text: "00:00"
                textStyle: PgaV3TextStyles.number(AppColors.textMuted, 10)
            }
            StyledText {
                objectName: "pga-spark-end"
                anchors.right: parent.right
                text: root.durationLabel
                textStyle: PgaV3TextStyles.number(AppColors.textMuted, 10)
            }
        }
        Item {
            width: 1
            height: 4
        }
        Item {
            width: parent.width
            height: Math.max(you.implicitHeight, benchName.implicitHeight)

            PgaV3LegendSwatch {
                id: youSwatch

                y: you.implicitHeight / 2 - 1
                width: 14
                height: 2
            }
            StyledText {
                id: you

                x: youSwatch.width + 5
                text: "YOU"
                textStyle: PgaV3TextStyles.label()
            }
            PgaV3LegendSwatch {
                id: benchSwatch

                objectName: "pga-spark-legend-dash"
                x: you.x + you.implicitWidth + 10
                y: you.implicitHeight / 2 - 1
                width: 14
                height: 2
                dashed: true
            }
            StyledText {
                id: benchName

                objectName: "pga-spark-legend-bench"
                x: benchSwatch.x + 14 + 5
                width: Math.max(0, parent.width - x)
                text: root.benchLabel.toUpperCase()
                textStyle: PgaV3TextStyles.label()
                wrapMode: Text.Wrap
            }
        }
    }
}

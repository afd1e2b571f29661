pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The trend analysis chart of the overall stats panel: one value per recent
// match (score, GPM or XPM) over the last 10, 20 or 50 games, coached and
// uncoached stretches in their own line styles, rings on matches whose
// analysis is pending or failed, and a tooltip on each dot. The controller
// holds the state and the data requests; the painted box draws.
Item {
    id: root

    // Trend points, oldest first: maps with "game", "match_id",
    // "quorvalis_score", "gpm", "xpm", "start_time", "isQuorvilas", "result".
    property var points: []
    readonly property alias controller: controller

    readonly property bool shown: controller.shownCount > 0
    readonly property bool isDesktop: AppScale.windowSize.width >= 1200
    // The nominal box; the column beside the Y axis narrows the drawn one.
    readonly property real chartWidth: Math.max(0, root.width - 85)
    readonly property real chartHeight: Math.min(380, Math.max(220, 0.42 * AppScale.windowSize.height))
    readonly property color axisColor: "#7088A8"

    visible: root.shown
    implicitHeight: root.shown ? container.implicitHeight : 0

    TrendAnalysisChartController {
        id: controller

        points: root.points
        boxSize: Qt.size(root.chartWidth, root.chartHeight)
        onMetricIndexChanged: relay.select(controller.metricIndex)
        onAwaitingFrameChanged: root.askForFrame()
    }

    function askForFrame() {
        if (controller.awaitingFrame && root.Window.window)
            root.Window.window.update();
    }

    // The steps that wait for the next frame run once it is on screen.
    Connections {
        target: controller.awaitingFrame ? root.Window.window : null

        function onFrameSwapped() {
            controller.frameDone();
        }
    }
    Window.onWindowChanged: root.askForFrame()

    SweepRelay {
        id: relay

        Component.onCompleted: relay.select(controller.metricIndex)
    }

    CustomContainer {
        id: container

        width: root.width
        visible: root.shown
        innerShadow: true

        Column {
            id: body

            width: container.width - 2 * container.horizontalPadding

            Item {
                id: header

                width: body.width
                height: Math.max(titleColumn.implicitHeight, controls.implicitHeight)

                Column {
                    id: titleColumn

                    spacing: 4

                    Row {
                        spacing: 10 * AppScale.widthFactor

                        // Empty where the picture is not shipped.
                        TintedSvg {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow_trending.svg"
                            color: AppColors.textPrimary
                        }
                        StyledText {
                            text: qsTr("Trend Analysis")
                            textStyle: AppTextStyles.summaryCardTitle
                        }
                    }
                    StyledText {
                        text: qsTr("Performance trends over the last games")
                        textStyle: AppTextStyles.trendAnlaysisContent
                    }
                }

                Grid {
                    id: controls

                    anchors.right: parent.right
                    columns: root.isDesktop ? 2 : 1
                    columnSpacing: 12 * AppScale.widthFactor
                    rowSpacing: 32 * AppScale.widthFactor
                    horizontalItemAlignment: Grid.AlignRight
                    verticalItemAlignment: Grid.AlignVCenter

                    Row {
                        id: tabs

                        spacing: 8 * AppScale.widthFactor

                        Repeater {
                            model: controller.metrics

                            delegate: PerfChip {
                                id: tab

                                required property string modelData
                                required property int index

                                objectName: "trend-metric-tab-" + tab.modelData
                                label: tab.modelData
                                selected: tab.modelData === controller.metric
                                chipHeight: 36
                                relay: relay
                                slotIndex: tab.index
                                sweepDirection: relay.revision >= 0 ? relay.edgeFor(tab.selected) : 3
                                onTapped: controller.selectMetric(tab.modelData)
                            }
                        }
                    }

                    T.ComboBox {
                        id: rangeField

                        objectName: "trend-range-field"
                        width: 240
                        height: 36
                        model: controller.ranges
                        currentIndex: controller.rangeIndex
                        onActivated: index => controller.selectRange(controller.ranges[index])

                        background: CutShape {
                            cutWidth: 6
                            cutHeight: 11
                            fillColor: "#0A111B"
                            strokeColor: "#29FFFFFF"
                            strokeWidth: 1
                        }
                        contentItem: StyledText {
                            leftPadding: 12
                            rightPadding: 32
                            text: rangeField.displayText
                            textStyle: AppTextStyles.profileDropdownMenuItem
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                        indicator: TintedSvg {
                            x: rangeField.width - width - 12
                            y: (rangeField.height - height) / 2
                            width: 12
                            height: 12
                            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/Chevron.svg"
                            color: root.axisColor
                        }
                        delegate: T.ItemDelegate {
                            id: option

                            required property string modelData
                            required property int index

                            width: rangeField.width
                            height: 36
                            highlighted: rangeField.highlightedIndex === option.index
                            contentItem: StyledText {
                                leftPadding: 12
                                text: option.modelData
                                textStyle: AppTextStyles.profileDropdownMenuItem
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                color: option.highlighted || option.hovered ? "#1A2535" : "transparent"
                            }
                        }
                        popup: T.Popup {
                            y: rangeField.height + 4
                            width: rangeField.width
                            height: Math.min(200, implicitContentHeight)
                            padding: 0

                            contentItem: ListView {
                                implicitHeight: contentHeight
                                clip: true
                                model: rangeField.popup.visible ? rangeField.delegateModel : null
                                currentIndex: rangeField.highlightedIndex
                                boundsBehavior: Flickable.StopAtBounds
                            }
                            background: Rectangle {
                                color: "#0A111B"
                                border.color: "#29FFFFFF"
                                radius: 2
                            }
                        }
                    }
                }
            }

            Item {
                width: 1
                height: 40
            }

            Row {
                id: chartRow

                readonly property real yAxisWidth: yTitle.implicitHeight + 10 + 24
                readonly property real columnWidth: Math.max(0, body.width - chartRow.yAxisWidth - 2.5 - 8 - 2.5)

                width: body.width
                spacing: 0

                // The metric's name read from bottom to top, then the tick
                // labels, each centred on its tick.
                Item {
                    width: yTitle.implicitHeight
                    height: root.chartHeight

                    StyledText {
                        id: yTitle

                        anchors.centerIn: parent
                        rotation: -90
                        text: controller.metric
                        textStyle: AppTextStyles.sessionHeadingSubTitle
                        wrapMode: Text.NoWrap
                    }
                }
                Item {
                    width: 10
                    height: 1
                }
                Item {
                    objectName: "trend-y-labels"
                    width: 24
                    height: root.chartHeight

                    Repeater {
                        model: controller.yLabels(controller.axisMax, controller.axisTicks, root.chartHeight)

                        delegate: StyledText {
                            required property var modelData

                            width: 24
                            height: 14
                            y: modelData.position - 7
                            text: modelData.text
                            textStyle: AppTextStyles.roleCardStatLabel
                            forcedColor: root.axisColor
                            horizontalAlignment: Text.AlignRight
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.NoWrap
                        }
                    }
                }
                Item {
                    width: 2.5
                    height: 1
                }
                TrendTicksItem {
                    width: 8
                    height: root.chartHeight
                    yAxis: true
                    maxY: controller.axisMax
                    ticks: controller.axisTicks
                }
                Item {
                    width: 2.5
                    height: 1
                }
                Column {
                    width: chartRow.columnWidth

                    Item {
                        id: chartBox

                        objectName: "trend-chart-box"
                        width: Math.min(root.chartWidth, chartRow.columnWidth)
                        height: root.chartHeight

                        TrendChartItem {
                            id: chartItem

                            objectName: "trend-chart-item"
                            x: -chartItem.margin
                            y: -chartItem.margin
                            width: chartBox.width + 2 * chartItem.margin
                            height: chartBox.height + 2 * chartItem.margin
                            chart: controller.chart
                            controller: controller
                        }

                        Repeater {
                            model: controller.hoverTargets

                            delegate: CustomHoverContainer {
                                id: target

                                required property var modelData

                                objectName: "trend-hover-target-" + target.modelData.index
                                x: target.modelData.x
                                y: target.modelData.y
                                width: 30
                                height: 30
                                tooltipWidth: 220
                                tooltipContent: Component {
                                    TrendAnalysisHoverTooltip {
                                        valueText: target.modelData.valueText
                                        dateText: target.modelData.dateText
                                        timeText: target.modelData.timeText
                                        metricLabel: target.modelData.metricLabel
                                        statusText: target.modelData.statusText
                                        statusColor: target.modelData.statusColor
                                        isFailed: target.modelData.isFailed
                                    }
                                }

                                Item {
                                    width: 30
                                    height: 30
                                }
                            }
                        }
                    }
                    TrendTicksItem {
                        width: chartRow.columnWidth
                        height: 8
                        yAxis: false
                        count: controller.window
                        stride: controller.stride
                    }
                    Item {
                        id: xLabels

                        objectName: "trend-x-labels"
                        width: chartRow.columnWidth
                        height: 50

                        Repeater {
                            model: controller.xLabels(controller.window, controller.stride, xLabels.width)

                            delegate: StyledText {
                                required property var modelData

                                x: modelData.position - 12
                                y: 2
                                width: 24
                                text: modelData.text
                                textStyle: AppTextStyles.roleCardStatLabel
                                font.pixelSize: (AppTextStyles.roleCardStatLabel.pixelSize > 0
                                                 ? AppTextStyles.roleCardStatLabel.pixelSize : 10)
                                                * controller.xFontFactor(controller.window, xLabels.width)
                                forcedColor: root.axisColor
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.NoWrap
                            }
                        }
                    }
                }
            }

            Item {
                width: 1
                height: 10
            }
            StyledText {
                text: qsTr("Match Number")
                textStyle: AppTextStyles.sessionHeadingSubTitle
            }
            Item {
                width: 1
                height: 8 * AppScale.heightFactor
            }
            Row {
                objectName: "trend-legend"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24 * AppScale.widthFactor

                LegendItem {
                    text: qsTr("Without Quorvalis")
                    swatch: "#7088A8"
                }
                LegendItem {
                    text: qsTr("With Quorvalis")
                    swatch: "#3D8BFF"
                }
            }
        }
    }

    component LegendItem: Row {
        id: legendItem

        property string text
        property color swatch

        spacing: 4 * AppScale.widthFactor

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: legendItem.swatch
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            text: legendItem.text
            textStyle: AppTextStyles.sessionHeadingSubTitle
            forcedColor: legendItem.swatch
        }
    }
}

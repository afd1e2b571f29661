pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The recent matches section of the game analysis page: the last twenty
// matches' win rate, wins and losses, the pending and failed counts, and a
// chart of each recent match's coaching score with a tooltip per point.
//
// Inputs, all plain data and all optional:
//   matches  the history's first page in the answer's order (newest first),
//            without unrecorded replays: a list model with the match list
//            model's roles (the provider's recentMatches) or an array of
//            objects with the same keys (matchId, heroId, heroName, role,
//            facet, isRadiant, result, duration, kills, deaths, assists,
//            quorvalisScore, startTime, status). null or empty: the chart
//            shows its axes only.
//   recent   the answer's "recent_20" as a map with its keys (wins, losses,
//            win_rate); null: those three figures show the missing mark.
//   pending  the data status's matches_pending; below 1 its figure is hidden.
//   failed   the data status's matches_failed; below 1 its figure is hidden.
// Output:
//   matchOpened(string matchId)  a point was tapped; the id is the one the
//            server sent (never empty). Nothing is opened here: the page
//            checks the id and routes.
// Width from the parent; the height is its own (implicitHeight).
Item {
    id: root

    property var matches: null
    property var recent: null
    property int pending: 0
    property int failed: 0

    signal matchOpened(string matchId)

    readonly property alias summary: graphData
    readonly property real chartHeight: Math.max(200, 260 * AppScale.heightFactor)

    implicitHeight: panel.implicitHeight

    RecentMatchesGraphData {
        id: graphData

        matches: root.matches
        recent: root.recent
        pending: root.pending
        failed: root.failed
    }

    component SummaryFigure: Column {
        id: figure

        property alias value: valueText.text
        property alias label: labelText.text
        property var tone: undefined

        spacing: 2

        StyledText {
            id: valueText

            objectName: "recent-figure-" + labelText.text
            textFormat: Text.PlainText
            textStyle: AppTextStyles.numberLg
            forcedColor: figure.tone
            wrapMode: Text.NoWrap
        }
        StyledText {
            id: labelText

            textStyle: AppTextStyles.eyebrow
            forcedColor: AppColors.textMuted
        }
    }

    component LegendDot: Row {
        id: legend

        property color tone
        property bool ring: false
        property alias text: legendText.text

        spacing: 6

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: legend.tone
            border.width: legend.ring ? 1.5 : 0
            border.color: "white"
        }
        StyledText {
            id: legendText

            anchors.verticalCenter: parent.verticalCenter
            textStyle: AppTextStyles.small
            forcedColor: AppColors.textBody
        }
    }

    CustomContainer {
        id: panel

        objectName: "ga-recent-graph"
        width: root.width

        Column {
            id: body

            width: panel.width - 2 * panel.horizontalPadding
            spacing: 20 * AppScale.heightFactor

            StyledText {
                objectName: "recent-graph-title"
                text: graphData.title
                textStyle: AppTextStyles.summaryCardTitle
            }

            Row {
                objectName: "recent-graph-figures"
                spacing: 28 * AppScale.widthFactor

                SummaryFigure {
                    value: graphData.winRateText
                    label: "Win Rate"
                }
                Rectangle {
                    width: 1
                    height: parent.height
                    color: AppColors.outline
                }
                SummaryFigure {
                    value: graphData.winsText
                    label: "Wins"
                    tone: AppColors.positive
                }
                SummaryFigure {
                    value: graphData.lossesText
                    label: "Losses"
                    tone: AppColors.negative
                }
                SummaryFigure {
                    visible: graphData.pendingShown
                    value: graphData.pendingText
                    label: "Pending"
                }
                SummaryFigure {
                    visible: graphData.failedShown
                    value: graphData.failedText
                    label: "Failed"
                }
            }

            Row {
                id: chartRow

                width: body.width
                spacing: 8

                // Reads upwards, a quarter turn counter-clockwise.
                Item {
                    width: caption.implicitHeight
                    height: root.chartHeight

                    StyledText {
                        id: caption

                        anchors.centerIn: parent
                        rotation: -90
                        text: "Quorvalis score"
                        textStyle: AppTextStyles.sessionHeadingSubTitle
                        wrapMode: Text.NoWrap
                    }
                }

                Item {
                    id: chartBox

                    width: Math.max(0, chartRow.width - caption.implicitHeight - chartRow.spacing)
                    height: root.chartHeight

                    MostRecentMatchesLineChart {
                        id: chart

                        objectName: "recent-line-chart"
                        anchors.fill: parent
                        leftReserve: 36
                        bottomReserve: 28
                        matches: graphData.chronological
                    }

                    Repeater {
                        model: chart.yLabels

                        delegate: StyledText {
                            required property var modelData

                            x: modelData.x - width
                            y: modelData.y - height / 2
                            width: 24
                            text: modelData.text
                            textStyle: AppTextStyles.roleCardStatLabel
                            forcedColor: AppColors.textMuted
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.NoWrap
                        }
                    }
                    Repeater {
                        model: chart.xLabels

                        delegate: StyledText {
                            required property var modelData

                            x: modelData.x - width / 2
                            y: modelData.y
                            width: 24
                            text: modelData.text
                            textStyle: AppTextStyles.roleCardStatLabel
                            forcedColor: AppColors.textMuted
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.NoWrap
                        }
                    }

                    Repeater {
                        model: chart.targets

                        delegate: CustomHoverContainer {
                            id: target

                            required property var modelData

                            readonly property real size: 22

                            objectName: "recent-hover-target-" + target.modelData.index
                            x: target.modelData.x - target.size / 2
                            y: target.modelData.y - target.size / 2
                            width: target.size
                            height: target.size
                            tooltipWidth: 260
                            tooltipContent: Component {
                                RecentMatchTooltip {
                                    match: target.modelData
                                }
                            }

                            Item {
                                width: target.size
                                height: target.size

                                HoverHandler {
                                    cursorShape: target.modelData.matchId.length > 0 ? Qt.PointingHandCursor
                                                                                     : Qt.ArrowCursor
                                }
                                TapHandler {
                                    // The page checks the id; a match without
                                    // one has nothing to open.
                                    onTapped: {
                                        if (target.modelData.matchId.length > 0)
                                            root.matchOpened(target.modelData.matchId);
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Flow {
                objectName: "recent-graph-legend"
                width: body.width
                spacing: 20 * AppScale.widthFactor

                LegendDot {
                    tone: AppColors.positive
                    text: "Victory"
                }
                LegendDot {
                    tone: AppColors.negative
                    text: "Defeat"
                }
                LegendDot {
                    tone: AppColors.positive
                    ring: true
                    text: " Pending/Failed Victory"
                }
                LegendDot {
                    tone: AppColors.negative
                    ring: true
                    text: " Pending/Failed Defeat"
                }
            }
        }
    }
}

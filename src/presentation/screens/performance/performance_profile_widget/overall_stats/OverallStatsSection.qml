pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The overall stats panel: heading, the chart slot the screen fills, a
// hairline and the three figure tiles (win rate, streak, game duration).
PerfPanel {
    id: root

    // Stands between the heading and the hairline.
    property Component trendChart: null
    property int totalMatches: 0
    property real winRate: 0
    property int wins: 0
    property int losses: 0
    property string currentStreak
    property string avgGameDuration
    // The objectName the tiles row carries (the scroll analytics section).
    property string sectionKey

    readonly property color labelColor: "#7088A8"

    color: "#0A111B"
    leftInset: 24
    topInset: 20
    rightInset: 24
    bottomInset: 24

    // The gap between two tiles: a vertical hairline with 20 px either side.
    component ColumnGap: Item {
        implicitWidth: 41

        PerfHairline {
            x: 20
            height: parent.height
            vertical: true
        }
    }

    // A tile: its label, 8 px, then its content.
    component Tile: Column {
        id: tile

        property string label
        default property alias content: body.data

        spacing: 8

        PerfEyebrow {
            width: tile.width
            text: tile.label
            color: "#7088A8"
        }
        Item {
            id: body

            width: tile.width
            implicitHeight: body.childrenRect.height
            height: implicitHeight
        }
    }

    // One big figure on one line, cut with an ellipsis.
    component Figure: StyledText {
        textStyle: PerfType.numberLg
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    Column {
        width: parent.width
        spacing: 16

        PerfPanelHeading {
            width: parent.width
            eyebrow: qsTr("Overall stats")
            title: OverallStatsFigures.title(root.totalMatches)
        }
        Item {
            id: chartHost

            property Item chart: null

            // Made with createObject: Qt 6.4's Loader refuses a component
            // declared in a bound file. An empty slot takes no space.
            function rebuild() {
                if (chartHost.chart)
                    chartHost.chart.destroy();
                chartHost.chart = root.trendChart
                    ? root.trendChart.createObject(chartHost, { width: Qt.binding(() => chartHost.width) }) as Item
                    : null;
            }

            objectName: "overallStats.chart"
            width: parent.width
            height: chartHost.chart ? chartHost.chart.implicitHeight : 0
            visible: chartHost.height > 0
            Component.onCompleted: chartHost.rebuild()

            Connections {
                function onTrendChartChanged() {
                    chartHost.rebuild();
                }

                target: root
            }
        }
        PerfHairline {
            width: parent.width
        }
        Row {
            id: tiles

            readonly property real tileWidth: Math.max(0, (tiles.width - 2 * 41) / 3)
            readonly property real tileHeight: Math.max(winTile.implicitHeight, streakTile.implicitHeight,
                                                        durationTile.implicitHeight)

            objectName: root.sectionKey
            width: parent.width
            height: tiles.tileHeight

            Tile {
                id: winTile

                objectName: "overallStats.winRate"
                width: tiles.tileWidth
                height: tiles.tileHeight
                label: qsTr("Win rate")

                Column {
                    width: parent.width
                    spacing: 10

                    Item {
                        width: parent.width
                        height: Math.max(winFigure.implicitHeight, tags.implicitHeight)

                        Figure {
                            id: winFigure

                            objectName: "overallStats.winRateFigure"
                            anchors.verticalCenter: parent.verticalCenter
                            // The tags keep their room; the figure gives way.
                            width: Math.max(0, parent.width - (tags.visible ? tags.implicitWidth : 0))
                            text: OverallStatsFigures.winRateText(root.winRate)
                            forcedColor: "#C5DCFF"
                        }
                        Row {
                            id: tags

                            anchors.verticalCenter: parent.verticalCenter
                            x: Math.min(winFigure.contentWidth, winFigure.width)
                            visible: OverallStatsFigures.showsTags(root.wins, root.losses)
                            leftPadding: 12
                            spacing: 4

                            PerfTag {
                                objectName: "overall-stats-wins"
                                text: root.wins + "W"
                                numeric: true
                                tone: PerfTone.radiant
                            }
                            PerfTag {
                                objectName: "overall-stats-losses"
                                text: root.losses + "L"
                                numeric: true
                                tone: PerfTone.dire
                            }
                        }
                    }
                    PerfMeter {
                        objectName: "overallStats.meter"
                        width: parent.width
                        value: root.winRate / 100
                        barHeight: 3
                        color: PerfTone.color(OverallStatsFigures.winRateTone(root.winRate))
                    }
                }
            }
            ColumnGap {
                height: tiles.tileHeight
            }
            Tile {
                id: streakTile

                objectName: "overallStats.streak"
                width: tiles.tileWidth
                height: tiles.tileHeight
                label: qsTr("Current streak")

                Figure {
                    objectName: "overallStats.streakFigure"
                    width: parent.width
                    text: OverallStatsFigures.streakText(root.currentStreak)
                    forcedColor: OverallStatsFigures.streakColor(root.currentStreak)
                }
            }
            ColumnGap {
                height: tiles.tileHeight
            }
            Tile {
                id: durationTile

                objectName: "overallStats.duration"
                width: tiles.tileWidth
                height: tiles.tileHeight
                label: qsTr("Avg game duration")

                Figure {
                    objectName: "overallStats.durationFigure"
                    width: parent.width
                    text: OverallStatsFigures.durationText(root.avgGameDuration)
                    forcedColor: OverallStatsFigures.durationColor(root.avgGameDuration)
                }
            }
        }
    }
}

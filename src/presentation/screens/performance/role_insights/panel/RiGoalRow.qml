pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One mini goal: its tone's bar; the category (or stat) with the outcome or
// the hits so far; the goal as a sentence; a tick per game of the run; and
// what is still needed.
Item {
    id: root

    // label, heading, sentence, hits, hitsNeeded, results, achieved,
    // missed, tone, footer, ticks.
    property var goal: ({})

    signal openBenchmarks

    implicitHeight: column.implicitHeight

    PerfEdgeBar {
        height: column.implicitHeight
        tone: root.goal.tone !== undefined ? root.goal.tone : PerfTone.neutral
    }
    Column {
        id: column

        x: 12
        width: Math.max(0, root.width - 12)

        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, tag.implicitHeight)

            PerfEyebrow {
                id: heading

                objectName: "riGoalRow.heading"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - tag.implicitWidth - 6)
                text: root.goal.heading || ""
            }
            PerfTag {
                id: tag

                objectName: "riGoalRow.tag"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                numeric: !root.goal.achieved && !root.goal.missed
                tone: root.goal.achieved ? PerfTone.radiant : root.goal.missed ? PerfTone.dire : PerfTone.neutral
                text: root.goal.achieved ? "Cleared" : root.goal.missed ? "Missed"
                                                                        : root.goal.hits + "/" + root.goal.hitsNeeded
            }
        }
        Item {
            width: 1
            height: 6
        }
        Flow {
            objectName: "riGoalRow.sentence"
            width: parent.width

            Repeater {
                model: root.goal.sentence || []

                Item {
                    id: segment

                    required property var modelData
                    readonly property bool link: segment.modelData.emphasis === 3

                    width: segment.link ? linkView.implicitWidth : Math.min(words.implicitWidth, column.width)
                    height: segment.link ? linkView.implicitHeight : words.implicitHeight

                    StyledText {
                        id: words

                        visible: !segment.link
                        width: Math.min(implicitWidth, column.width)
                        text: segment.link ? "" : segment.modelData.text
                        textStyle: segment.modelData.emphasis === 2 ? AppTextStyles.numberAt(1) : AppTextStyles.smallAt(1)
                        forcedColor: segment.modelData.emphasis === 0 ? "#FF8FA6C4" : "#FFC5DCFF"
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    RiBenchmarkLink {
                        id: linkView

                        objectName: segment.link ? "riGoalRow.benchmarkLink" : ""
                        visible: segment.link
                        text: segment.link ? segment.modelData.text : ""
                        onTapped: root.openBenchmarks()
                    }
                }
            }
        }
        Item {
            width: 1
            height: 8
        }
        Row {
            id: ticks

            readonly property int count: root.goal.ticks || 0
            readonly property real tickWidth: ticks.count > 0 ? Math.max(0, (column.width - 3 * (ticks.count - 1)) / ticks.count) : 0

            objectName: "riGoalRow.ticks"
            visible: ticks.count > 0
            spacing: 3

            Repeater {
                model: ticks.count

                Rectangle {
                    id: tick

                    required property int index
                    readonly property var result: root.goal.results && tick.index < root.goal.results.length
                                                  ? root.goal.results[tick.index] : undefined
                    readonly property bool played: root.goal.results && tick.index < root.goal.results.length

                    width: ticks.tickWidth
                    height: 7
                    radius: 2
                    border.width: 1
                    opacity: tick.result === false ? 0.6 : 1
                    color: !tick.played ? "transparent" : tick.result === true ? "#FF44D37A"
                                                       : tick.result === false ? "#FFFF4D4D" : "#29FFFFFF"
                    border.color: tick.result === true ? "#FF44D37A" : tick.result === false ? "#FFFF4D4D" : "#29FFFFFF"
                }
            }
        }
        Item {
            visible: footer.visible
            width: 1
            height: 5
        }
        StyledText {
            id: footer

            objectName: "riGoalRow.footer"
            visible: (root.goal.footer || "").length > 0
            width: parent.width
            text: root.goal.footer || ""
            textStyle: AppTextStyles.smallAt(1)
            forcedColor: "#FF7088A8"
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}

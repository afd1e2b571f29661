pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The role's latest run of mini goals: a note while there is nothing to
// show, else one row per goal; a finished run says new goals are coming.
Column {
    id: root

    // RiMiniGoalsState: loading, unavailable, none, running, complete.
    property int goalsState: 0
    property var goals: []
    property string tag

    signal openBenchmarks

    readonly property string note: root.goalsState === 1 ? "Couldn't load your goals."
                                   : root.goalsState === 2 || (root.goalsState >= 3 && root.goals.length === 0)
                                     ? "No goals set for this role yet." : ""

    RiSideHeading {
        width: root.width
        eyebrow: "Mini goals"
        title: "This run"
        tagText: root.tag
        tagNumeric: true
    }
    Item {
        width: 1
        height: 12
    }
    StyledText {
        objectName: "riMiniGoals.note"
        visible: root.note.length > 0
        width: root.width
        text: root.note
        textStyle: AppTextStyles.smallAt(1)
        wrapMode: Text.Wrap
    }
    Column {
        objectName: "riMiniGoals.rows"
        visible: root.goalsState >= 3 && root.goals.length > 0
        width: root.width

        Repeater {
            model: root.goalsState >= 3 ? root.goals : []

            // The first eight rows enter one after the other.
            Reveal {
                id: entry

                required property var modelData
                required property int index

                width: root.width
                height: entryColumn.implicitHeight
                animate: entry.index < 8
                delay: entry.index < 8 ? 40 * entry.index : 0
                rise: 12
                duration: 320

                Column {
                    id: entryColumn

                    width: entry.width

                    Column {
                        visible: entry.index > 0
                        width: parent.width

                        Item {
                            width: 1
                            height: 8
                        }
                        PerfHairline {
                            width: parent.width
                        }
                        Item {
                            width: 1
                            height: 8
                        }
                    }
                    RiGoalRow {
                        objectName: "riGoalRow." + entry.index
                        width: parent.width
                        goal: entry.modelData
                        onOpenBenchmarks: root.openBenchmarks()
                    }
                }
            }
        }
    }
    Item {
        visible: reanalysis.visible
        width: 1
        height: 10
    }
    StyledText {
        id: reanalysis

        objectName: "riMiniGoals.reanalysis"
        visible: root.goalsState === 4
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: "Profile reanalysis in progress. You get new goals after your next match."
        textStyle: AppTextStyles.smallAt(1)
        forcedColor: "#FF7088A8"
        wrapMode: Text.Wrap
    }
}

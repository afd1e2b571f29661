pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One coaching point: its tone's bar, the kind and category, the headline
// and the explanation. Empty texts still take their line.
Item {
    id: root

    // kind, word, tone, category ("" for none), headline, explanation.
    property var row: ({})

    implicitHeight: column.implicitHeight + 16

    PerfEdgeBar {
        objectName: "coachingRow.bar"
        height: column.implicitHeight
        tone: root.row.tone !== undefined ? root.row.tone : PerfTone.neutral
    }
    Column {
        id: column

        x: 14
        width: Math.max(0, root.width - 14)

        Row {
            spacing: 0

            StyledText {
                id: word

                objectName: "coachingRow.word"
                text: root.row.word || ""
                textStyle: PerfType.tag
                forcedColor: PerfTone.text(root.row.tone !== undefined ? root.row.tone : PerfTone.neutral)
                wrapMode: Text.NoWrap
            }
            StyledText {
                objectName: "coachingRow.category"
                visible: (root.row.category || "").length > 0
                anchors.baseline: word.baseline
                text: " \u00B7 " + (root.row.category || "")
                textStyle: PerfType.tag
                forcedColor: "#FF8FA6C4"
                wrapMode: Text.NoWrap
            }
        }
        Item {
            width: 1
            height: 6
        }
        StyledText {
            objectName: "coachingRow.headline"
            width: parent.width
            text: root.row.headline || " "
            textStyle: AppTextStyles.titleAt(1)
            forcedColor: "#FFC5DCFF"
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: 4
        }
        StyledText {
            objectName: "coachingRow.explanation"
            width: parent.width
            text: root.row.explanation || " "
            textStyle: AppTextStyles.bodyAt(1)
            forcedColor: "#FF8FA6C4"
            wrapMode: Text.Wrap
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One tracked stat of a benchmark: its goal category, name, the typical
// value with what it is measured at, and the bands from short to long games.
Rectangle {
    id: root

    property string categoryLabel
    property bool goal: false
    property string statName
    property string value
    property string caption
    property string bandEyebrow
    property string bandText

    color: "transparent"
    radius: 2
    border.width: 1
    border.color: "#14FFFFFF"

    Column {
        x: 14
        y: 12
        width: Math.max(0, root.width - 28)
        height: Math.max(0, root.height - 24)

        Item {
            width: parent.width
            height: 18

            PerfEyebrow {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (goalTag.visible ? goalTag.width + 8 : 0)
                text: root.categoryLabel.length > 0 ? root.categoryLabel : "-"
            }
            PerfTag {
                id: goalTag

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.goal
                text: "Goal"
                tone: PerfTone.signal
            }
        }
        Item {
            width: 1
            height: 8
        }
        Item {
            width: parent.width
            height: 42

            StyledText {
                objectName: "stat-tile-name"
                width: parent.width
                text: root.statName
                textStyle: PerfType.bodyStrong
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Item {
            width: 1
            height: 2
        }
        StyledText {
            objectName: "stat-tile-value"
            width: parent.width
            text: root.value
            textStyle: PerfType.numberLg
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item {
            width: 1
            height: 2
        }
        StyledText {
            objectName: "stat-tile-caption"
            width: parent.width
            text: root.caption
            textStyle: AppTextStyles.small
            forcedColor: AppColors.textMuted
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    Item {
        x: 14
        y: root.height - 12 - 38
        width: Math.max(0, root.width - 28)
        height: 38

        StyledText {
            objectName: "stat-tile-no-bands"
            anchors.bottom: parent.bottom
            visible: root.bandText.length === 0
            text: "No band data yet"
            textStyle: AppTextStyles.small
            forcedColor: AppColors.textMuted
        }
        Column {
            anchors.bottom: parent.bottom
            width: parent.width
            visible: root.bandText.length > 0
            spacing: 4

            PerfEyebrow {
                width: parent.width
                text: root.bandEyebrow
            }
            StyledText {
                objectName: "stat-tile-bands"
                width: parent.width
                text: root.bandText
                textStyle: PerfType.number
                forcedColor: "#FF8FA6C4"
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}

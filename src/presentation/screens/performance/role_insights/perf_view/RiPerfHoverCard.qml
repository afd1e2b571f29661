pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The card that explains the stat in focus: its group with the group's
// average, the stat's title and score, what the stat means and how it is
// judged, and how many games judged it. It takes taps so that a tap on it
// never reaches what lies under it.
Rectangle {
    id: root

    // RiPerfViewModel.card.
    property var card: ({})
    readonly property bool pinned: root.card.pinned === true
    readonly property color groupColor: root.card.groupColor ?? "#277CFF"

    objectName: "ri-perf-hover-card"
    implicitHeight: content.implicitHeight + 13 + 14
    border.width: root.pinned ? 1.5 : 1
    border.color: root.pinned ? "#3D4C63" : "#182335"
    gradient: Gradient {
        GradientStop { position: 0; color: "#0D1624" }
        GradientStop { position: 1; color: "#070D16" }
    }

    MouseArea {
        objectName: "ri-perf-hover-card-absorb"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Column {
        id: content

        x: 15
        y: 13
        width: root.width - 30

        Row {
            width: parent.width
            spacing: 9

            RiGem {
                anchors.verticalCenter: parent.verticalCenter
                size: 7
                color: root.groupColor
            }
            StyledText {
                objectName: "ri-perf-card-group"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 7 - 9 - 9 - average.width
                text: root.card.groupName ?? ""
                textStyle: RiText.label(root.groupColor, 9, 0.2)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            StyledText {
                id: average

                objectName: "ri-perf-card-average"
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.groupAverage ?? ""
                textStyle: RiText.label(root.groupColor, 12, 0)
            }
        }
        Item { width: 1; height: 12 }
        // The title and the score on one baseline.
        Item {
            width: parent.width
            height: Math.max(title.y + title.height, score.y + score.height)

            StyledText {
                id: title

                objectName: "ri-perf-card-title"
                // The larger score's ascent stays inside the row.
                y: Math.max(0, score.baselineOffset - title.baselineOffset)
                width: parent.width - 12 - score.width
                text: root.card.title ?? ""
                textStyle: RiText.label("#F1F5F9", 14, 0.06)
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
            StyledText {
                id: score

                objectName: "ri-perf-card-score"
                anchors.right: parent.right
                anchors.baseline: title.baseline
                text: root.card.score ?? ""
                textStyle: RiText.label(root.card.scoreColor ?? "#64748B", 17, 0)
            }
        }
        Item { width: 1; height: 10 }
        Rectangle { width: parent.width; height: 1; color: "#1B2536" }
        Item { width: 1; height: 10 }
        StyledText {
            objectName: "ri-perf-card-description"
            width: parent.width
            text: root.card.description ?? ""
            textStyle: RiText.body("#8B9CB5", 11, 1.5)
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8; visible: judging.visible }
        StyledText {
            id: judging

            objectName: "ri-perf-card-judging"
            visible: (root.card.judging ?? "") !== ""
            width: parent.width
            text: root.card.judging ?? ""
            textStyle: RiText.body("#5F7291", 10, 1.45)
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 11 }
        Row {
            width: parent.width
            spacing: 0

            StyledText {
                objectName: "ri-perf-card-footer"
                width: Math.min(implicitWidth, parent.width - (pinnedMark.visible ? pinnedMark.width : 0))
                text: root.card.footer ?? ""
                textStyle: RiText.label("#5A6B84", 8, 0.2)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                id: pinnedMark

                visible: root.pinned
                leftPadding: 8
                spacing: 5

                RiGem {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 6
                    color: root.groupColor
                }
                StyledText {
                    objectName: "ri-perf-card-pinned"
                    text: "PINNED"
                    textStyle: RiText.label(root.groupColor, 8, 0.16)
                }
            }
        }
    }
}

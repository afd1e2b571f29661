pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// How many points of one kind the coaching list holds.
Rectangle {
    id: root

    property string label
    property int count: 0
    property int tone: PerfTone.neutral

    objectName: "count-tag-" + root.label
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    color: "transparent"
    radius: 2
    border.width: 1
    border.color: PerfTone.color(root.tone)

    Row {
        id: row

        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        StyledText {
            id: word

            objectName: "countTag.label"
            text: root.label.toUpperCase()
            textStyle: PerfType.tag
            forcedColor: PerfTone.text(root.tone)
            wrapMode: Text.NoWrap
        }
        StyledText {
            objectName: "countTag.count"
            anchors.baseline: word.baseline
            text: String(root.count)
            textStyle: PerfType.tagNumber
            forcedColor: PerfTone.text(root.tone)
            wrapMode: Text.NoWrap
        }
    }
}

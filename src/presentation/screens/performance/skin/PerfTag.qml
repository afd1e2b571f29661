pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A small outlined label in a tone: a figure as written (numeric), or a
// word in capitals.
Rectangle {
    id: root

    property string text
    property bool numeric: false
    property int tone: PerfTone.neutral

    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 2
    color: "transparent"
    radius: 2
    border.width: 1
    border.color: PerfTone.color(root.tone)

    StyledText {
        id: label

        objectName: "perfTag.label"
        x: 4
        y: 1
        text: root.numeric ? root.text : root.text.toUpperCase()
        textStyle: root.numeric ? PerfType.tagNumber : PerfType.tag
        forcedColor: PerfTone.text(root.tone)
        wrapMode: Text.NoWrap
        maximumLineCount: 1
    }
}

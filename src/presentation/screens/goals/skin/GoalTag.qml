pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A small framed label: a figure as written, or a word in capitals.
Rectangle {
    id: root

    property string text
    property bool numeric: false
    property color fill: "transparent"

    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 2
    color: root.fill
    radius: 2
    border.width: 1
    border.color: "#29FFFFFF"

    StyledText {
        id: label

        objectName: "goalTag.label"
        x: 4
        y: 1
        text: root.numeric ? root.text : root.text.toUpperCase()
        textStyle: root.numeric ? GoalType.tagNumber : GoalType.tag
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A panel's small capitals line, cut with an ellipsis.
Item {
    id: root

    property string text
    property alias color: label.forcedColor

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    StyledText {
        id: label

        objectName: "perfEyebrow.label"
        width: root.width
        text: root.text.toUpperCase()
        textStyle: PerfType.eyebrow
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}

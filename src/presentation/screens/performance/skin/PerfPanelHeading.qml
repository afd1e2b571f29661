pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

Column {
    id: root

    property string eyebrow
    property string title

    spacing: 4

    PerfEyebrow {
        width: root.width
        text: root.eyebrow
    }
    StyledText {
        width: root.width
        text: root.title
        textStyle: PerfType.title
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}

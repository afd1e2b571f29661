pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One label-and-value line of an update status column: the label in a
// fixed-width column, the value in light value text, cut with an ellipsis.
Row {
    id: root

    property string label
    property string value
    property int maximumLines: 1
    property color valueColor: "#FFC5DCFF"
    readonly property real labelWidth: 128

    spacing: 8

    StyledText {
        objectName: "updates-line-label"
        width: root.labelWidth
        textStyle: AppTextStyles.small
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: root.label
    }
    StyledText {
        objectName: "updates-line-value"
        Accessible.role: Accessible.StaticText
        Accessible.name: root.value
        width: Math.max(0, root.width - root.labelWidth - root.spacing)
        textStyle: AppTextStyles.small
        textFormat: Text.PlainText
        forcedColor: root.valueColor
        wrapMode: root.maximumLines > 1 ? Text.Wrap : Text.NoWrap
        maximumLineCount: root.maximumLines
        elide: Text.ElideRight
        text: root.value
    }
}

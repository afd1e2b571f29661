pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One area to focus on: a warning bar along the left, the lead sentence in
// the strong style and the rest under it. Both are server text, so plain.
Item {
    id: root

    property string lead
    property string rest

    implicitHeight: column.implicitHeight

    Rectangle {
        width: 2
        height: column.height
        color: AppColors.warning
    }
    Column {
        id: column

        x: 12
        width: root.width - 12

        StyledText {
            objectName: "goalFocusVerdict.lead"
            width: column.width
            text: root.lead
            textFormat: Text.PlainText
            textStyle: GoalType.bodyStrong
            wrapMode: Text.Wrap
        }
        StyledText {
            objectName: "goalFocusVerdict.rest"
            visible: root.rest.length > 0
            width: column.width
            text: root.rest
            textFormat: Text.PlainText
            textStyle: DsType.body
            wrapMode: Text.Wrap
        }
    }
}

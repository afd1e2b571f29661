pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A legend entry: its marker (the child given), 8 px, and its text in the
// small style.
Row {
    id: root

    default property alias marker: slot.data
    property string text

    spacing: 8

    Item {
        id: slot

        anchors.verticalCenter: parent.verticalCenter
        width: slot.childrenRect.width
        height: slot.childrenRect.height
    }
    StyledText {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textStyle: AppTextStyles.small
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A legend entry: a marker, 8 px, and its text in the small style.
Row {
    id: root

    property Component marker
    property string text

    spacing: 8

    Loader {
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: root.marker
    }
    StyledText {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textStyle: AppTextStyles.small
    }
}

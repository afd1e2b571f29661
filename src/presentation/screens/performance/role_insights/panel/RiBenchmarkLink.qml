pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// An inline link to the benchmark explorer: blue text on a dashed
// underline and the outward arrow; a tap anywhere on it opens.
Item {
    id: root

    property string text

    signal tapped

    implicitWidth: label.implicitWidth + 3 + 7.5
    implicitHeight: label.implicitHeight + 2
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Accessible.onPressAction: root.tapped()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true;
            if (!event.isAutoRepeat)
                root.tapped();
        }
    }

    StyledText {
        id: label

        objectName: "riBenchmarkLink.text"
        text: root.text
        textStyle: AppTextStyles.smallAt(1)
        forcedColor: "#FF3D8BFF"
        wrapMode: Text.NoWrap
    }
    Row {
        y: label.implicitHeight
        spacing: 2

        Repeater {
            model: Math.min(200, Math.floor(label.implicitWidth / 4))

            Rectangle {
                width: 2
                height: 1
                color: "#FF3D8BFF"
            }
        }
    }
    RiOutwardArrow {
        objectName: "riBenchmarkLink.arrow"
        x: label.implicitWidth + 3
        anchors.verticalCenter: label.verticalCenter
        width: 7.5
        height: 7.5
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.tapped()
    }
}

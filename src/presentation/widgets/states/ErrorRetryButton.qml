pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The error view's own button: a refresh icon and "Try Again" on a faint
// white fill with rounded corners.
T.Button {
    id: root

    objectName: "error-widget-retry"
    text: "Try Again"
    leftPadding: 24
    rightPadding: 24
    topPadding: 12
    bottomPadding: 12
    implicitWidth: root.implicitContentWidth + root.leftPadding + root.rightPadding
    implicitHeight: root.implicitContentHeight + root.topPadding + root.bottomPadding
    activeFocusOnTab: true

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.1)
    }
    contentItem: Row {
        spacing: 8

        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/refresh.svg"
            color: "#FFFFFF"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: "#FFFFFF"
            font.pixelSize: 14
            font.weight: 600
        }
    }
}

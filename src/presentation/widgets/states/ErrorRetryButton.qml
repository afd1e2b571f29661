pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The error view's own button: a refresh icon and "Try Again" on a faint
// white fill with rounded corners.
RoundedPressable {
    id: root

    objectName: "error-widget-retry"
    implicitWidth: content.implicitWidth + 48
    implicitHeight: content.implicitHeight + 24
    borderRadius: 8
    glowColor: "#FFFFFF"
    accessibleName: "Try Again"

    Rectangle {
        width: root.width
        height: root.height
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.1)

        Row {
            id: content

            anchors.centerIn: parent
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
                text: "Try Again"
                color: "#FFFFFF"
                font.pixelSize: 14
                font.weight: 600
            }
        }
    }
}

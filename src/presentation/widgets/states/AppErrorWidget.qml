pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A centred error message with a "Try Again" button.
Item {
    id: root

    property string title
    property string message
    signal retry

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column

        anchors.centerIn: parent
        // Wide enough for a title on one line, narrower only when the view is.
        width: Math.min(480, Math.max(0, root.width - 48))
        spacing: 0

        TintedSvg {
            objectName: "error-widget-icon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/error-outline-rounded.svg"
            color: "#FF5252"
            opacity: 0.8
        }
        Item {
            width: 1
            height: 16
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            color: "#FFFFFF"
            font.pixelSize: 17 * AppScale.textFactor
            font.weight: 600
        }
        Item {
            width: 1
            height: 8
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.message
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 13 * AppScale.textFactor
        }
        Item {
            width: 1
            height: 24
        }
        ErrorRetryButton {
            anchors.horizontalCenter: parent.horizontalCenter
            onTapped: root.retry()
        }
    }
}

import QtQuick
import Quorvalis.Ui

// The opaque page over the lesson while it opens: the product loader, the
// line, and the progress once there is some.
Rectangle {
    id: overlay

    property int progress: 0

    objectName: "lesson.loadingOverlay"
    color: AppColors.background

    Column {
        anchors.centerIn: parent
        spacing: AppDimensions.spaceMd

        QuorvalisLoader {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 96
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Opening your lane review")
            color: AppColors.textPrimary
            font.family: "Rajdhani"
            font.pixelSize: 15
            font.weight: Font.Bold
            font.letterSpacing: 0.6
        }

        Text {
            objectName: "lesson.progress"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: overlay.progress > 0
            text: overlay.progress + "%"
            color: AppColors.textMuted
            font.family: "Rajdhani"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.letterSpacing: 0.4
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Mounted once at the application's root: shows the queue's current notice
// floating at the bottom centre, over the content without pushing it.
Item {
    id: host

    objectName: "snackBarHost"
    z: 900

    Rectangle {
        id: bar

        objectName: "snackBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(host.width - 48, row.implicitWidth + 2 * 16 + SnackBarQueue.barWidth)
        height: Math.max(48, row.implicitHeight + 16)
        radius: 2
        color: SnackBarQueue.fill
        visible: opacity > 0
        opacity: SnackBarQueue.showing ? 1 : 0
        // Keyboard users reach the action and dismissal like any control.
        Keys.onEscapePressed: SnackBarQueue.dismiss()

        Behavior on opacity {
            enabled: MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
            NumberAnimation {
                duration: AppTheme.stateAnimationMs
            }
        }

        // The blue bar on the left edge, inside the 2 px rounding of the
        // left corners: a rounded box clipped to the bar's width.
        Item {
            objectName: "snackBar.edge"
            width: SnackBarQueue.barWidth
            height: parent.height
            clip: true

            Rectangle {
                width: SnackBarQueue.barWidth * 4
                height: parent.height
                radius: 2
                color: SnackBarQueue.barColor
            }
        }

        Row {
            id: row

            x: SnackBarQueue.barWidth + 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            // The analytics glyph: three rising bars.
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Repeater {
                    model: [7, 11, 15]

                    Rectangle {
                        required property int modelData
                        anchors.bottom: parent.bottom
                        width: 4
                        height: modelData
                        color: SnackBarQueue.iconColor
                    }
                }
            }

            StyledText {
                objectName: "snackBar.text"
                anchors.verticalCenter: parent.verticalCenter
                text: SnackBarQueue.text
                // Read out as the notice it is.
                Accessible.role: Accessible.StaticText
                Accessible.name: SnackBarQueue.showing ? SnackBarQueue.text : ""
                textStyle: SnackBarQueue.textStyle
            }

            CustomButton {
                objectName: "snackBar.action"
                anchors.verticalCenter: parent.verticalCenter
                visible: SnackBarQueue.actionLabel.length > 0
                variant: ButtonStyles.Text
                size: ButtonStyles.Small
                text: SnackBarQueue.actionLabel
                textColor: SnackBarQueue.actionColor
                action: function () { SnackBarQueue.triggerAction(); }
            }

            DialogCloseButton {
                objectName: "snackBar.dismiss"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: SnackBarQueue.dismiss()
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvalis.Ui

// The m:ss wheel: minutes 0..maxMinutes and seconds 00..59. Scrolling only
// moves the wheels; "Set" answers minutes × 60 + seconds, "Cancel" and any
// dismissal answer nothing.
SettingsDialog {
    id: dialog

    property real startSeconds: 0
    property int maxMinutes: 90
    readonly property var start: CalloutTexts.wheelStart(dialog.startSeconds, dialog.maxMinutes)

    objectName: "mmss-wheel-picker"
    content: Item {
        implicitWidth: 260
        implicitHeight: 200

        Row {
            id: wheels

            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            Column {
                Tumbler {
                    id: minutes

                    objectName: "mmss-wheel-minutes"
                    width: 80
                    height: 170
                    visibleItemCount: 5
                    model: dialog.maxMinutes + 1
                    currentIndex: dialog.start[0]
                    delegate: StyledText {
                        required property int index

                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.number
                        font.pixelSize: 15
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        height: 34
                        opacity: index === minutes.currentIndex ? 1 : 0.5
                        text: String(index)
                    }
                }
                StyledText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    textStyle: AppTextStyles.small
                    text: "min"
                }
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                textStyle: AppTextStyles.numberLg
                text: ":"
            }
            Column {
                Tumbler {
                    id: seconds

                    objectName: "mmss-wheel-seconds"
                    width: 80
                    height: 170
                    visibleItemCount: 5
                    model: 60
                    currentIndex: dialog.start[1]
                    delegate: StyledText {
                        required property int index

                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.number
                        font.pixelSize: 15
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        height: 34
                        opacity: index === seconds.currentIndex ? 1 : 0.5
                        text: index < 10 ? "0" + index : String(index)
                    }
                }
                StyledText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    textStyle: AppTextStyles.small
                    text: "sec"
                }
            }
        }
        Rectangle {
            // The selection band across both wheels, on their middle row.
            y: wheels.y + minutes.height / 2 - height / 2
            width: parent.width
            height: 34
            color: "#143D8BFF"
            border.width: 1
            border.color: "#293D8BFF"
        }
    }
    actions: [
        CustomButton {
            objectName: "mmss-wheel-picker.cancel"
            text: "Cancel"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            action: () => dialog.finish(undefined)
        },
        CustomButton {
            objectName: "mmss-wheel-picker.set"
            text: "Set"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => dialog.finish(minutes.currentIndex * 60 + seconds.currentIndex)
        }
    ]
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A tab's view after the first load failed: "Callouts did not load", the
// error and "Retry". The tab's controller knows the load; this view only
// shows it. Without `retryAction` (a load already on its way) "Retry" is
// disabled.
Rectangle {
    id: root

    property string error
    property var retryAction: null

    objectName: "callout-load-failed"
    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48
    color: "#FF0A111B"
    border.width: 1
    border.color: "#14FFFFFF"

    Column {
        id: column

        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        spacing: 8

        StyledText {
            objectName: "callout-load-failed.title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: AppTextStyles.title
            textFormat: Text.PlainText
            text: "Callouts did not load"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StyledText {
            objectName: "callout-load-failed.error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            text: root.error
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            width: 1
            height: 4
        }
        CustomButton {
            objectName: "callout-load-failed.retry"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: ButtonStyles.Outlined
            isOutlined: true
            size: ButtonStyles.Small
            text: "Retry"
            action: root.retryAction
        }
    }
}

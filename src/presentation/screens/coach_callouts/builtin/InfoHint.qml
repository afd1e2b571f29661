pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvalis.Ui

// A small info mark that explains a field or a row: the text as a tooltip
// while hovered, and in a small dialog with "Got it" when tapped.
Item {
    id: root

    property string text

    objectName: "info-hint"
    implicitWidth: 14
    implicitHeight: 14
    Accessible.role: Accessible.Button
    Accessible.name: root.text

    CalloutIcon {
        anchors.fill: parent
        name: "info_outline"
        size: 14
        color: "#FF7088A8"
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: hintDialog.open()
    }
    ToolTip {
        visible: hover.hovered && root.text !== ""
        delay: 500
        contentItem: StyledText {
            textFormat: Text.PlainText
            textStyle: AppTextStyles.small
            wrapMode: Text.Wrap
            text: root.text
        }
    }
    SettingsDialog {
        id: hintDialog

        objectName: "info-hint-dialog"
        body: root.text
        actions: [
            CustomButton {
                objectName: "info-hint-dialog.ok"
                text: "Got it"
                variant: ButtonStyles.Text
                size: ButtonStyles.Small
                action: () => hintDialog.close()
            }
        ]
    }
}

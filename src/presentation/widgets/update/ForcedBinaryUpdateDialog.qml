pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The blocking dialog of a release the installed version must take. It
// follows the updater's state (download, verification, the wait for a safe
// moment, the install) until the installer ends the application; nothing
// in the application closes it.
NonDismissibleDialog {
    id: dialog

    required property BinaryUpdateViewModel service

    objectName: "forcedBinaryUpdateDialog"
    title: qsTr("Update required")
    // The button takes the keyboard, so Return asks for the install.
    onOpened: updateButton.button.forceActiveFocus()
    message: dialog.service ? dialog.service.dialogMessage : ""
    icon: UpdateIcon {
        objectName: "forcedBinaryUpdateDialog.icon"
        name: "system-update"
        width: 48
        height: 48
        color: UpdateViewTokens.amber
    }
    content: Column {
        width: parent ? parent.width : 0
        spacing: 0

        Keys.onReturnPressed: updateButton.button.clicked()
        Keys.onEnterPressed: updateButton.button.clicked()

        Rectangle {
            objectName: "forcedBinaryUpdateDialog.bar"
            visible: dialog.service !== null && dialog.service.dialogBar
            width: parent.width
            height: 4
            radius: 2
            color: AppColors.selectedFill

            Rectangle {
                objectName: "forcedBinaryUpdateDialog.barFill"
                width: parent.width * (dialog.service ? dialog.service.dialogBarValue : 0)
                height: parent.height
                radius: 2
                color: AppColors.accent
            }
        }
        Item {
            visible: dialog.service !== null && dialog.service.dialogBar
            width: 1
            height: 12
        }
        StyledText {
            objectName: "forcedBinaryUpdateDialog.status"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textStyle: DsType.small
            text: dialog.service ? dialog.service.dialogStatus : ""
        }
        Item {
            width: 1
            height: AppTheme.dialogActionsGap
        }
        CustomButton {
            id: updateButton

            objectName: "forcedBinaryUpdateDialog.button"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: ButtonStyles.Filled
            size: ButtonStyles.Medium
            text: dialog.service ? dialog.service.dialogButton : ""
            action: dialog.service && dialog.service.dialogButtonEnabled
                    ? function () { dialog.service.dialogAction(); } : null
        }
    }
}

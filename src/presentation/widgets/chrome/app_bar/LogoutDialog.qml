pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The log-out confirmation of the app bar and the profile page: "Go back"
// closes it; "Log out" closes it and then runs the controller's three
// resets. The two places draw their buttons a little differently.
CustomDialog {
    id: dialog

    required property AppBarController controller
    // The profile page's look: a text "Go back" and a brighter red.
    property bool profileLook: false

    objectName: "logoutDialog"
    title: qsTr("Log out of Quorvalis?")
    text: qsTr("You’ll be signed out on this device. Progress is saved; sign in again anytime.")
    onClosed: {
        if (dialog.result.value === true)
            dialog.controller.logOut();
    }
    actions: [
        CustomButton {
            objectName: "logoutDialog.goBack"
            text: qsTr("Go back")
            size: ButtonStyles.Medium
            variant: dialog.profileLook ? ButtonStyles.Text : ButtonStyles.Outlined
            isOutlined: !dialog.profileLook
            action: function () { dialog.finish(false); }
        },
        CustomButton {
            objectName: "logoutDialog.logOut"
            text: qsTr("Log out")
            size: ButtonStyles.Medium
            backgroundColor: dialog.profileLook ? "#FFFF4D4D" : "#FFEF4444"
            textColor: dialog.profileLook ? "#FF04080E" : "#FFF1F5F9"
            action: function () { dialog.finish(true); }
        }
    ]
}

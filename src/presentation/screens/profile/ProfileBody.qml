pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The account section: one row with "Log out".
SettingsGroup {
    id: body

    signal logOutRequested

    horizontalPadding: 24
    verticalPadding: 8

    SettingsRow {
        objectName: "profile.account"
        label: qsTr("Account")
        description: qsTr("You’re signed in on this device. Log out to end your session; your data stays safe.")
        trailing: CustomButton {
            objectName: "profile.logOut"
            text: qsTr("Log out")
            isOutlined: true
            variant: ButtonStyles.Outlined
            size: body.width >= 1200 ? ButtonStyles.Medium : ButtonStyles.Small
            action: function () { body.logOutRequested(); }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Delete my account": the typed-phrase dialog; once it has closed the
// flow starts empty again, so a later opening shows no old phrase or error.
SettingsRow {
    id: row

    readonly property AccountDataRowsController controller: AccountDataRowsController {}
    readonly property Component dialog: Component {
        DeleteAccountConfirmationDialog {}
    }

    objectName: "settings.deleteMyAccount"
    label: "Delete my account"
    description: "Permanently remove your account and data."
    trailing: CustomButton {
        objectName: "deleteMyAccount.open"
        text: "Delete account"
        variant: ButtonStyles.Outlined
        size: ButtonStyles.Small
        action: () => {
            row.controller.prepareDialog();
            row.controller.watchAccountDialog(DialogService.show(row.dialog, {}));
        }
    }

    Component.onDestruction: row.controller.close()
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The standard confirmation: "Cancel" and the confirm button (red when
// destructive). Only the confirm button answers true; everything else false.
SettingsDialog {
    id: dialog

    property string confirmLabel: "Confirm"
    property bool destructive: false

    objectName: "settingsConfirm"
    dismissValue: false

    actions: [
        CustomButton {
            objectName: "settingsConfirm.cancel"
            text: "Cancel"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            action: () => dialog.finish(false)
        },
        CustomButton {
            objectName: "settingsConfirm.confirm"
            text: dialog.confirmLabel
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            backgroundColor: dialog.destructive ? "#FFFF4D4D" : undefined
            textColor: dialog.destructive ? "#FF04080E" : undefined
            action: () => dialog.finish(true)
        }
    ]
}

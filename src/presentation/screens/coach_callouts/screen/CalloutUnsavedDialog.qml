pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The unsaved-changes question: "Keep editing", "Discard" or "Save". A close
// without a choice answers nothing.
SettingsDialog {
    id: dialog

    objectName: "calloutUnsavedDialog"

    actions: [
        CalloutTextButton {
            objectName: "calloutUnsavedDialog.keep"
            text: "Keep editing"
            size: ButtonStyles.Medium
            action: () => dialog.finish("cancel")
        },
        CalloutTextButton {
            objectName: "calloutUnsavedDialog.discard"
            text: "Discard"
            destructive: true
            size: ButtonStyles.Medium
            action: () => dialog.finish("discard")
        },
        CustomButton {
            objectName: "calloutUnsavedDialog.save"
            text: "Save"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Medium
            action: () => dialog.finish("save")
        }
    ]
}

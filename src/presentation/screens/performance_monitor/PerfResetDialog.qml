pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Asks before the session's statistics are cleared; only "Reset" answers true.
CustomDialog {
    id: dialog

    objectName: "perfResetDialog"
    title: "Reset performance data?"
    text: "Clears the frame, stall, route and operation statistics collected so far this session."
    actions: [
        CustomButton {
            objectName: "perfResetDialog.cancel"
            text: "Cancel"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            action: () => dialog.finish(false)
        },
        CustomButton {
            objectName: "perfResetDialog.reset"
            text: "Reset"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => dialog.finish(true)
        }
    ]
}

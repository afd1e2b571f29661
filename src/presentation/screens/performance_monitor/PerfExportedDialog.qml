pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Where the exported report was written, with "Copy path"; it closes once
// the path is on the clipboard.
CustomDialog {
    id: dialog

    property string path
    property PerfMonitorScreenController controller: null

    objectName: "perfExportedDialog"
    title: "Performance report exported"
    text: dialog.path
    textStyle: PerfKit.mono.withPixelSize(11).withColor(PerfKit.secondary)
    actions: [
        CustomButton {
            objectName: "perfExportedDialog.close"
            text: "Close"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            action: () => dialog.finish(false)
        },
        CustomButton {
            objectName: "perfExportedDialog.copy"
            text: "Copy path"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => {
                if (dialog.controller)
                    dialog.controller.copyExportedPath(dialog.path, dialog.result);
            }
        }
    ]

    Connections {
        target: dialog.controller

        function onExportDialogCloseRequested() {
            if (dialog.visible)
                dialog.finish(true);
        }
    }
}

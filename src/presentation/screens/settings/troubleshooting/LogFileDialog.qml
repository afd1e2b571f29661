pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Where the new session log file is: its path as selectable text, "Close"
// and "Copy path". The copy happens even when the settings page has gone
// meanwhile; only "Path copied" needs the section still shown.
SettingsDialog {
    id: dialog

    property string path
    property TroubleshootingSectionController section: null
    readonly property LogFileDialogController copier: LogFileDialogController {
        path: dialog.path
        section: dialog.section
        onCloseRequested: if (dialog.visible) dialog.finish(true)
    }

    objectName: "logFileDialog"
    eyebrow: "LOGS"
    title: "Log file location"
    dismissValue: false

    content: TextEdit {
        objectName: "logFileDialog.path"
        width: dialog.availableWidth
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        font: AppTextStyles.code.font
        color: "#FFC5DCFF"
        selectionColor: "#663D8BFF"
        text: dialog.path
        Accessible.role: Accessible.StaticText
        Accessible.name: dialog.path
    }

    actions: [
        CustomButton {
            objectName: "logFileDialog.close"
            text: "Close"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            action: () => dialog.finish(false)
        },
        CustomButton {
            objectName: "logFileDialog.copy"
            text: "Copy path"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => dialog.copier.copyPath()
        }
    ]
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// A deletion that needs its phrase typed: the field (its error from the
// sign-in state holder, which clears on every edit), "Go back" and the red
// confirm button, enabled only for the exact phrase. A tap outside never
// closes it; while the account deletion runs nothing but its answer does.
SettingsDialog {
    id: dialog

    property alias kind: flowController.kind
    property string fieldLabel
    readonly property DeleteConfirmationController flow: DeleteConfirmationController {
        id: flowController

        onCloseRequested: if (dialog.visible) dialog.finish(true)
    }

    dismissValue: false
    closePolicy: dialog.flow.inputEnabled ? T.Popup.CloseOnEscape : T.Popup.NoAutoClose
    onClosed: dialog.flow.dismissed()

    content: SettingsField {
        id: field

        objectName: "deleteConfirmation.field"
        width: dialog.availableWidth
        label: dialog.fieldLabel
        hint: dialog.flow.phrase
        errorText: dialog.flow.errorText
        enabled: dialog.flow.inputEnabled
        monospace: true
        maxLines: 1
        autofocus: true
        changeAction: text => dialog.flow.updateText(text)
        Component.onCompleted: field.text = dialog.flow.typedText
    }

    actions: [
        CustomButton {
            objectName: "deleteConfirmation.goBack"
            text: "Go back"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            action: dialog.flow.inputEnabled ? () => dialog.finish(false) : null
        },
        CustomButton {
            objectName: "deleteConfirmation.confirm"
            text: dialog.flow.confirmLabel
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            backgroundColor: "#FFFF4D4D"
            textColor: "#FF04080E"
            action: dialog.flow.canConfirm ? () => dialog.flow.confirm() : null
        }
    ]
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The threshold of a smart callout. "Apply" answers the field's text, which
// the tab reads as a whole number (anything else changes nothing).
SettingsDialog {
    id: dialog

    property string ruleName
    property string currentText
    property string defaultText

    objectName: "callout-threshold-dialog"
    title: dialog.ruleName
    content: SettingsField {
        id: field

        objectName: "callout-threshold-field"
        width: Math.min(320, dialog.availableWidth)
        label: "Threshold"
        text: dialog.currentText
        keyboardKind: "number"
        monospace: true
        autofocus: true
        helperText: "Default " + dialog.defaultText
    }
    actions: [
        CalloutTextButton {
            objectName: "callout-threshold-dialog.cancel"
            text: "Cancel"
            action: () => dialog.finish(undefined)
        },
        CustomButton {
            objectName: "callout-threshold-dialog.apply"
            text: "Apply"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => dialog.finish(field.text)
        }
    ]
}

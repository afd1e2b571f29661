pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Whether a change to an event callout that plays for every role applies to
// the selected role ("this") or to all roles ("all"); nothing when closed.
SettingsDialog {
    id: dialog

    property string verb
    property string ruleName
    property string roleLabel

    objectName: "callout-scope-dialog"
    title: dialog.verb + " for which roles?"
    body: "\u201C" + dialog.ruleName + "\u201D plays for every role. Apply this to " + dialog.roleLabel
          + " only, or to all roles?"
    actions: [
        CalloutTextButton {
            objectName: "callout-scope-dialog.cancel"
            text: "Cancel"
            action: () => dialog.finish(undefined)
        },
        CustomButton {
            objectName: "callout-scope-dialog.all"
            text: "All roles"
            isOutlined: true
            size: ButtonStyles.Small
            action: () => dialog.finish("all")
        },
        CustomButton {
            objectName: "callout-scope-dialog.this"
            text: dialog.roleLabel + " only"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => dialog.finish("this")
        }
    ]
}

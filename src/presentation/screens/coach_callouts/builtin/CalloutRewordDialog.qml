pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// What the coach says for one built-in callout. "Save" answers the trimmed
// words only when the callout text rules accept them, and otherwise stays
// open with the rule's message under the field; "Use default" answers the
// catalog's words unchecked; "Cancel" and dismissals answer nothing.
SettingsDialog {
    id: dialog

    property string ruleName
    property string defaultWords
    property string currentWords
    property string message: ""

    objectName: "callout-reword-dialog"
    width: Math.min(420 * AppScale.widthFactor, (parent ? parent.width : 420) - 32)
    title: "Reword \u201C" + dialog.ruleName + "\u201D"
    body: "What the coach says for this callout. The trigger stays the same; only the words change."
    content: Column {
        spacing: 8

        SettingsField {
            id: field

            objectName: "callout-reword-field"
            // The refusal under the field is read out with it.
            Accessible.role: Accessible.StaticText
            Accessible.name: dialog.message
            width: dialog.availableWidth
            label: "Words"
            text: dialog.currentWords
            maxLines: 2
            maxLength: 120
            autofocus: true
            errorText: dialog.message
        }
        CalloutPreviewButton {
            objectName: "callout-reword-preview"
            anchors.right: parent.right
            text: field.text
        }
    }
    actions: [
        CalloutTextButton {
            objectName: "callout-reword-dialog.cancel"
            text: "Cancel"
            action: () => dialog.finish(undefined)
        },
        CustomButton {
            objectName: "callout-reword-dialog.default"
            text: "Use default"
            isOutlined: true
            size: ButtonStyles.Small
            action: () => dialog.finish(dialog.defaultWords)
        },
        CustomButton {
            objectName: "callout-reword-dialog.save"
            text: "Save"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => {
                const refused = CalloutTexts.validate(field.text);
                if (refused === "")
                    dialog.finish(field.text.trim());
                else
                    dialog.message = refused;
            }
        }
    ]
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The custom prompt editor. Everything lives in `draft`; it closes with true
// once the draft saved (after "Keep overlap" when the time clashes), and
// stays open with every value as typed otherwise.
SettingsDialog {
    id: dialog

    property CustomPromptDraft draft: null
    // Made from their files, not inline: the dialog host builds them in a
    // context of its own, where a bound inline component may not be made.
    readonly property Component clashDialog: Qt.createComponent("../builtin/CalloutClashDialog.qml")

    objectName: "custom-prompt-dialog"
    title: dialog.draft ? dialog.draft.title : ""
    dismissValue: false
    width: Math.min(420 * AppScale.widthFactor + 48, (parent ? parent.width : 468) - 32)

    Connections {
        target: dialog.draft

        function onSaved() {
            dialog.finish(true);
        }
        function onClashFound() {
            const answer = DialogService.show(dialog.clashDialog, {
                body: dialog.draft.clashBody,
                rows: dialog.draft.clashes,
                moreLine: dialog.draft.clashMoreLine
            });
            answer.resolved.connect(value => {
                if (dialog.draft)
                    dialog.draft.resolveClash(value === true);
            });
        }
    }

    content: Column {
        spacing: 14

        SettingsField {
            id: promptMessage

            objectName: "custom-prompt-message"
            width: dialog.availableWidth
            label: "MESSAGE"
            hint: "stack the triangle camps"
            maxLength: 120
            autofocus: true
            text: dialog.draft ? dialog.draft.text : ""
            errorText: dialog.draft ? dialog.draft.messageError : ""
            changeAction: text => dialog.draft.text = text
        }
        CalloutPreviewButton {
            objectName: "custom-prompt-preview"
            anchors.right: parent.right
            text: promptMessage.text
        }
        MmssPickerField {
            objectName: "custom-prompt-time"
            width: dialog.availableWidth
            label: "Game clock time"
            maxMinutes: 90
            info: "When the coach speaks this, measured from the 0:00 horn. Pick with the clock icon or type m:ss."
            Component.onCompleted: text = dialog.draft.timeText
            onTextChanged: if (dialog.draft) dialog.draft.timeText = text
        }
        Item {
            width: dialog.availableWidth
            height: 36

            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: AppTextStyles.body
                textFormat: Text.PlainText
                text: "Repeat"
            }
            ThemeSwitch {
                objectName: "custom-prompt-repeat"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: dialog.draft ? dialog.draft.repeat : false
                Accessible.name: "Repeat"
                onToggled: dialog.draft.repeat = checked
            }
        }
        Row {
            visible: dialog.draft !== null && dialog.draft.repeat
            width: dialog.availableWidth
            spacing: 12

            MmssPickerField {
                objectName: "custom-prompt-every"
                width: (dialog.availableWidth - 12) / 2
                label: "Every"
                maxMinutes: 30
                Component.onCompleted: text = dialog.draft.everyText
                onTextChanged: if (dialog.draft) dialog.draft.everyText = text
            }
            MmssPickerField {
                objectName: "custom-prompt-until"
                width: (dialog.availableWidth - 12) / 2
                label: "Until"
                maxMinutes: 90
                Component.onCompleted: text = dialog.draft.untilText
                onTextChanged: if (dialog.draft) dialog.draft.untilText = text
            }
        }
        CalloutRoleSelector {
            width: dialog.availableWidth
            roles: dialog.draft ? dialog.draft.roles : []
            changeAction: roles => dialog.draft.roles = roles
        }

        CalloutDeliveryToggle {
            objectName: "callout-delivery-chime"
            width: dialog.availableWidth
            visible: dialog.draft !== null && dialog.draft.offersChime
            title: "Play a chime first"
            description: "The rune ping plays just before the voice."
            value: dialog.draft ? dialog.draft.chime : false
            changeAction: on => dialog.draft.chime = on
        }
        CalloutDeliveryToggle {
            objectName: "callout-delivery-quiet-gate"
            width: dialog.availableWidth
            visible: dialog.draft !== null && dialog.draft.offersQuietGate
            title: "Wait for a calm moment"
            description: "Holds briefly while you take damage, so it never interrupts a fight."
            value: dialog.draft ? dialog.draft.quietGate : false
            changeAction: on => dialog.draft.quietGate = on
        }
        Shake {
            width: dialog.availableWidth
            visible: dialog.draft !== null && dialog.draft.formError !== ""
            trigger: dialog.draft ? dialog.draft.shakeCount : 0
            distance: 8
            duration: 320

            StyledText {
                objectName: "custom-prompt-form-error"
                width: dialog.availableWidth
                textStyle: AppTextStyles.small
                forcedColor: "#FFFF4D4D"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: dialog.draft ? dialog.draft.formError : ""
            }
        }
    }
    actions: [
        CalloutTextButton {
            objectName: "custom-prompt-cancel"
            text: "Cancel"
            size: ButtonStyles.Medium
            action: () => dialog.finish(false)
        },
        CustomButton {
            objectName: "custom-prompt-save"
            text: "Save prompt"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => dialog.draft.save()
        }
    ]
}

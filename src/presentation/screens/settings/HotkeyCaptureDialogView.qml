pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The key capture of one role's hotkey: the combination pressed so far as
// key chips (an empty key cap before anything), the error (red) or the
// game's clashing action (amber), "Cancel" and "Confirm". Keys go to the
// capture, never to shortcuts; closing it any way but a save changes nothing.
SettingsDialog {
    id: dialog

    property string position
    property string roleName
    readonly property HotkeyCaptureDialog capture: HotkeyCaptureDialog {
        position: dialog.position
        roleName: dialog.roleName
        keyTarget: keySink
        onCloseRequested: saved => dialog.finish(saved)
    }

    objectName: "hotkeyCaptureDialog"
    eyebrow: "HOTKEY"
    title: dialog.capture.title
    body: "Press your key combination"
    dismissValue: false
    onOpened: keySink.forceActiveFocus()
    onClosed: dialog.capture.dismissed()

    content: Column {
        spacing: 10

        Item {
            id: keySink

            objectName: "hotkeyCapture.keys"
            width: 1
            height: 1
            focus: true
        }
        Shake {
            objectName: "hotkeyCapture.shake"
            width: chips.implicitWidth
            height: Math.max(chips.implicitHeight, placeholder.height)
            trigger: dialog.capture.shakeCount

            HotkeyChipWidget {
                id: chips

                objectName: "hotkeyCapture.chips"
                keys: dialog.capture.chips
            }
            Rectangle {
                id: placeholder

                objectName: "hotkeyCapture.placeholder"
                visible: dialog.capture.chips.length === 0
                width: 36
                height: 28
                radius: 2
                color: "transparent"
                border.width: 1
                border.color: AppColors.outline
            }
        }
        StyledText {
            objectName: "hotkeyCapture.note"
            visible: text !== ""
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            forcedColor: dialog.capture.errorText !== "" ? "#FFFF4D4D" : "#FFF5C542"
            text: dialog.capture.errorText !== "" ? dialog.capture.errorText : dialog.capture.clashText
        }
    }

    actions: [
        CustomButton {
            objectName: "hotkeyCapture.cancel"
            text: "Cancel"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            action: () => dialog.finish(false)
        },
        CustomButton {
            objectName: "hotkeyCapture.confirm"
            text: dialog.capture.confirmLabel
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: dialog.capture.confirmEnabled ? () => dialog.capture.confirm() : null
        }
    ]
}

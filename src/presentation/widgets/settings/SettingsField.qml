pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A labelled text input: the label (red while there is an error), a dense
// input showing the hint, and under it the error (red) or the helper text.
// The error itself shows only under the input; the input shakes once each
// time the error turns to a new text. The maximum length limits input
// without a counter.
Column {
    id: root

    property string label
    property alias text: input.text
    property string hint
    property string helperText
    property string errorText
    // Called with the new text on every edit by the player.
    property var changeAction: null
    property int maxLines: 1
    property int maxLength: 32767
    // "number", "text", "multiline"; empty follows maxLines.
    property string keyboardKind: ""
    property bool autofocus: false
    property bool monospace: false
    // Drawn at the start of the input (a search mark); the text starts after it.
    property Item leading: null
    readonly property bool hasError: root.errorText !== ""
    readonly property bool multiline: root.keyboardKind === "multiline"
                                      || (root.keyboardKind === "" && root.maxLines > 1)
    readonly property int shakeCount: shakeRule.count
    readonly property Item inputItem: input
    readonly property real inputInset: root.leading ? 10 + root.leading.implicitWidth + 8 : 10

    objectName: "settings-field"
    spacing: 6

    SettingsFieldShake {
        id: shakeRule

        error: root.errorText
    }

    StyledText {
        objectName: "settings-field-label"
        width: root.width
        textStyle: AppTextStyles.eyebrow
        textFormat: Text.PlainText
        forcedColor: root.hasError ? "#FFFF4D4D" : "#FF8FA6C4"
        text: root.label.toUpperCase()
    }
    Shake {
        width: root.width
        height: box.height
        trigger: shakeRule.count

        Rectangle {
            id: box

            objectName: "settings-field-box"
            width: root.width
            height: Math.max(36, input.contentHeight + 16)
            color: "#FF0A111B"
            border.width: 1
            border.color: root.hasError ? "#FFFF4D4D" : input.activeFocus ? "#FF3D8BFF" : "#29FFFFFF"

            Item {
                x: 10
                y: (36 - height) / 2
                width: root.leading ? root.leading.implicitWidth : 0
                height: root.leading ? root.leading.implicitHeight : 0
                children: root.leading ? [root.leading] : []
            }
            StyledText {
                objectName: "settings-field-hint"
                x: root.inputInset
                y: 8
                width: box.width - root.inputInset - 10
                visible: input.text === "" && root.hint !== ""
                textStyle: root.monospace ? AppTextStyles.code : AppTextStyles.body
                textFormat: Text.PlainText
                forcedColor: "#FF7088A8"
                elide: Text.ElideRight
                text: root.hint
            }
            TextEdit {
                id: input

                objectName: "settings-field-input"
                x: root.inputInset
                y: 8
                width: box.width - root.inputInset - 10
                height: Math.max(20, contentHeight)
                enabled: root.enabled
                textFormat: TextEdit.PlainText
                wrapMode: root.multiline ? TextEdit.Wrap : TextEdit.NoWrap
                font: (root.monospace ? AppTextStyles.code : AppTextStyles.body).font
                color: "#FFC5DCFF"
                selectionColor: "#663D8BFF"
                cursorDelegate: Rectangle {
                    width: 1.5
                    color: "#FF3D8BFF"
                    visible: input.activeFocus
                }
                selectByMouse: true
                inputMethodHints: root.keyboardKind === "number" ? Qt.ImhDigitsOnly : Qt.ImhNone
                clip: true
                Accessible.role: Accessible.EditableText
                Accessible.name: root.label
                Keys.onReturnPressed: event => event.accepted = !root.multiline
                Keys.onEnterPressed: event => event.accepted = !root.multiline
                onTextChanged: {
                    // The maximum length and the line limit hold for pasted
                    // text too.
                    let next = input.text;
                    if (!root.multiline && next.indexOf("\n") >= 0)
                        next = next.replace(/\n/g, " ");
                    if (next.length > root.maxLength)
                        next = next.substring(0, root.maxLength);
                    if (next !== input.text) {
                        input.text = next;
                        input.cursorPosition = next.length;
                        return;
                    }
                    if (input.activeFocus && typeof root.changeAction === "function")
                        root.changeAction(next);
                }
            }
        }
    }
    StyledText {
        objectName: "settings-field-note"
        width: root.width
        visible: text !== ""
        textStyle: AppTextStyles.small
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        forcedColor: root.hasError ? "#FFFF4D4D" : "#FF8FA6C4"
        text: root.hasError ? root.errorText : root.helperText
    }

    Component.onCompleted: if (root.autofocus) input.forceActiveFocus()
}

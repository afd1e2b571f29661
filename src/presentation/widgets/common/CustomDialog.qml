pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// An ordinary dialog: optional image, title, text, a row of actions and a
// close icon. Its actions, the close icon, Escape and a click outside close
// it; only an action gives a value (finish(value)).
T.Popup {
    id: dialog

    property Item image: null
    property string title: ""
    property string text: ""
    property list<Item> actions
    property var textStyle: undefined
    property bool extraTopGap: false
    property DialogResult result: DialogResult {}

    function finish(value: var) {
        dialog.result.resolve(value);
        dialog.close();
    }

    objectName: "customDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard, so Escape reaches its close policy.
    focus: true
    dim: true
    padding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    onClosed: dialog.result.resolve(undefined)

    T.Overlay.modal: Rectangle {
        color: "#8A000000"
    }

    background: null

    contentItem: DsDialogFrame {
        frameWidth: AppTheme.dialogWidth
        closeButton: DialogCloseButton {
            objectName: "customDialog.close"
            onClicked: dialog.close()
        }

        DsDialogBody {
            width: parent.width
            leading: dialog.image
            topGap: dialog.extraTopGap
            title: dialog.title
            message: dialog.text
            actions: Array.from(dialog.actions)
            messageStyle: dialog.textStyle !== undefined ? dialog.textStyle : DsType.body
            reserveCloseSpace: true
        }
    }
}

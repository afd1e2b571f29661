pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// A dialog the user leaves only through one of its actions: no close icon,
// and neither Escape nor a click on the barrier closes it. finish(value)
// closes it with the action's value.
T.Popup {
    id: dialog

    property Item icon: null
    property string title: ""
    property string message: ""
    property Item content: null
    property list<Item> actions
    property DialogResult result: DialogResult {}

    function finish(value: var) {
        dialog.result.resolve(value);
        dialog.close();
    }

    objectName: "nonDismissibleDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard, so Escape reaches its close policy.
    focus: true
    dim: true
    padding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    closePolicy: T.Popup.NoAutoClose
    onClosed: dialog.result.resolve(undefined)

    T.Overlay.modal: Rectangle {
        color: "#CC000000"
    }

    background: null

    contentItem: DsDialogFrame {
        frameWidth: AppTheme.dialogWidth

        DsDialogBody {
            width: parent.width
            leading: dialog.icon
            title: dialog.title
            message: dialog.message
            content: dialog.content
            actions: Array.from(dialog.actions)
            reserveCloseSpace: false
        }
    }
}

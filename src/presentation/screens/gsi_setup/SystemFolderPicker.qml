pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Quorvalis.Ui

// The system's folder dialog behind the folder-picker seam: a pick request
// opens it with the asked title, and its answer goes back to the picker.
Item {
    id: root

    readonly property DialogFolderPicker picker: DialogFolderPicker {
        onOpenRequested: title => {
            dialog.title = title;
            dialog.open();
        }
    }

    FolderDialog {
        id: dialog

        objectName: "systemFolderDialog"
        onAccepted: root.picker.accept(dialog.selectedFolder)
        onRejected: root.picker.reject()
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Quorvalis.Ui

// The system's folder dialog behind the folder-picker seam: a pick request
// opens it with the asked title at the asked folder, and its answer goes
// back to the picker. Drawn in the window, it follows the dark theme.
Item {
    id: root

    readonly property DialogFolderPicker picker: DialogFolderPicker {
        onOpenRequested: (title, startFolder) => {
            dialog.title = title;
            dialog.currentFolder = startFolder;
            dialog.open();
            root.picker.followTheme(dialog);
        }
    }

    FolderDialog {
        id: dialog

        objectName: "systemFolderDialog"
        onAccepted: root.picker.accept(dialog.selectedFolder)
        onRejected: root.picker.reject()
    }
}

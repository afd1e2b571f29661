import QtQuick
import Quorvalis.Ui

// The built-in callouts tab as the editor page holds it, with the dialog
// host its dialogs open in.
Rectangle {
    color: AppColors.background

    Flickable {
        anchors.fill: parent
        anchors.margins: 48
        contentHeight: tab.implicitHeight
        clip: true

        BuiltinCalloutsTab {
            id: tab

            width: parent.width
        }
    }
    DialogHost {
        anchors.fill: parent
    }
}

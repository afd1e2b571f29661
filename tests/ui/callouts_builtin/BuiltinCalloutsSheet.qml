import QtQuick
import Quorvalis.Ui

// The built-in callouts tab as the editor page holds it, with the dialog
// host its dialogs open in, and an m:ss field as the prompt editors use it.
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
    MmssPickerField {
        objectName: "sheet-mmss-field"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 48
        width: 240
        label: "Fire at"
        info: "When the coach says it, on the game clock."
        text: "abc"
        maxMinutes: 10
    }
    DialogHost {
        anchors.fill: parent
    }
}

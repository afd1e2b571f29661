pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A stored on/off choice: the row's label and the description of the
// current position, with the theme's switch at the right. The switch moves
// only when the controller says the choice was saved, so a click asks and
// the position answers.
SettingsRow {
    id: row

    required property SettingsToggleController controller

    label: row.controller.label
    description: row.controller.description
    trailing: ThemeSwitch {
        objectName: row.objectName + "-switch"
        checkable: false
        checked: row.controller.checked
        enabled: !row.controller.busy
        Accessible.role: Accessible.CheckBox
        Accessible.name: row.controller.label
        Accessible.checkable: true
        Accessible.checked: row.controller.checked
        onClicked: row.controller.request(!row.controller.checked)
    }

    Component.onDestruction: row.controller.close()
}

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
    descriptionView: StyledText {
        objectName: row.objectName + "-description"
        width: parent ? parent.width : implicitWidth
        textStyle: AppTextStyles.small
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: row.controller.description
        // What the switch now does, for assistive technology too.
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    trailing: ThemeSwitch {
        objectName: row.objectName + "-switch"
        checkable: false
        checked: row.controller.checked
        enabled: !row.controller.busy
        Accessible.name: row.controller.label
        Accessible.checkable: true
        Accessible.checked: row.controller.checked
        onClicked: row.controller.request(!row.controller.checked)
    }

    Component.onDestruction: row.controller.close()
}

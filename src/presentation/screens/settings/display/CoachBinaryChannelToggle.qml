pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Experimental coach builds": which build track the coach updater follows
// from its next check. Both directions are asked for first; the outcome
// shows on the row's result line.
SettingsRow {
    id: row

    readonly property CoachBinaryChannelToggleController controller: CoachBinaryChannelToggleController {}

    objectName: "coach-binary-channel"
    label: "Experimental coach builds"
    descriptionView: Column {
        width: parent ? parent.width : implicitWidth
        spacing: 4

        StyledText {
            objectName: "coach-binary-channel-description"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: row.controller.description
        }
        ResultLine {
            width: parent.width
            controller: row.controller.resultLine
        }
    }
    trailing: ThemeSwitch {
        objectName: "coach-binary-channel-switch"
        checkable: false
        checked: row.controller.checked
        enabled: !row.controller.busy
        Accessible.name: row.label
        Accessible.checkable: true
        Accessible.checked: row.controller.checked
        onClicked: row.controller.request(!row.controller.checked)
    }

    Component.onDestruction: row.controller.close()
}

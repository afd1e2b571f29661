pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One role's hotkey: the role, the game's clashing action when there is
// one (amber), the combination as key chips, "Edit" and "Reset". The
// buttons work only while the coach runs.
SettingsRow {
    id: root

    // A row of RoleHotkeysSectionController.rows.
    property var entry: ({})
    // Functions taking the position (and for editing, the role name).
    property var editAction: null
    property var resetAction: null
    readonly property bool buttonsEnabled: root.entry.enabled === true

    objectName: "hotkey-row-" + (root.entry.position || "")
    compact: true
    label: root.entry.label || ""
    descriptionView: StyledText {
        objectName: "hotkey-row-clash"
        visible: text !== ""
        width: parent ? parent.width : implicitWidth
        textStyle: AppTextStyles.small
        textFormat: Text.PlainText
        forcedColor: "#FFF5C542"
        wrapMode: Text.Wrap
        text: root.entry.clash || ""
    }
    trailing: Row {
        spacing: 12

        HotkeyChipWidget {
            objectName: "hotkey-row-chips"
            anchors.verticalCenter: parent.verticalCenter
            keys: root.entry.tokens || []
        }
        CustomButton {
            objectName: "hotkey-row-edit"
            anchors.verticalCenter: parent.verticalCenter
            text: "Edit"
            variant: ButtonStyles.Outlined
            size: ButtonStyles.Small
            action: root.buttonsEnabled && typeof root.editAction === "function"
                    ? () => root.editAction(root.entry.position, root.entry.roleName) : null
        }
        CustomButton {
            objectName: "hotkey-row-reset"
            anchors.verticalCenter: parent.verticalCenter
            text: "Reset"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            action: root.buttonsEnabled && typeof root.resetAction === "function"
                    ? () => root.resetAction(root.entry.position) : null
        }
    }
}

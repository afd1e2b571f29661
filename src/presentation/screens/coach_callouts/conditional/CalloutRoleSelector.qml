pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The role chips of the rule editors. It keeps no list of its own: each tap
// hands the new list to `changeAction` and the owner shows it back.
Column {
    id: selector

    property var roles: []
    property var changeAction: null

    objectName: "callout-role-selector"
    spacing: 8

    Row {
        spacing: 6

        StyledText {
            textStyle: AppTextStyles.eyebrow
            textFormat: Text.PlainText
            text: "FIRES FOR"
        }
        InfoHint {
            text: "Which roles this reminder plays for. Pick specific positions so a support-only note never fires when you play carry. \"All roles\" plays every match."
        }
    }
    Flow {
        width: selector.width
        spacing: 8

        Repeater {
            model: CalloutRoleSelection.chips

            SettingsChip {
                required property var modelData

                objectName: "callout-role-" + modelData.key
                label: modelData.label
                selected: CalloutRoleSelection.selected(selector.roles, modelData.key)
                action: () => {
                    if (typeof selector.changeAction === "function")
                        selector.changeAction(CalloutRoleSelection.afterTap(selector.roles, modelData.key));
                }
            }
        }
    }
}

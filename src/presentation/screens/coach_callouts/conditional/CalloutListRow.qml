pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One saved prompt or rule in its tab's list: the quoted text, the rule's
// conditions when it has them, the timing line, then preview, "Edit",
// "Delete" and the switch. The controls are named from `keyPrefix` and the
// row's index. While saving every control but the preview is disabled; the
// switch shows the saved flag until the reloaded rule moves it.
CalloutRuleRowFrame {
    id: row

    property string keyPrefix
    property int index
    property string text
    property string quoted
    property string conditions
    property string timing
    property bool saving: false
    property string switchName
    property var editAction: null
    property var deleteAction: null
    // Takes the new enabled value.
    property var toggleAction: null

    objectName: row.keyPrefix + "-row-" + row.index
    // One group per rule, so its controls are found under its words.
    Accessible.role: Accessible.Grouping
    Accessible.name: row.quoted

    Item {
        width: row.width - 16
        implicitHeight: Math.max(texts.implicitHeight, actions.implicitHeight)
        opacity: row.rowEnabled ? 1 : 0.5

        Column {
            id: texts

            width: parent.width - actions.width - 8
            spacing: 4

            StyledText {
                width: parent.width
                textStyle: AppTextStyles.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: row.quoted
            }
            StyledText {
                visible: row.conditions !== ""
                width: parent.width
                textStyle: AppTextStyles.small
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: row.conditions
            }
            StyledText {
                objectName: row.keyPrefix + "-timing-" + row.index
                width: parent.width
                textStyle: AppTextStyles.number
                forcedColor: "#FF8FA6C4"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: row.timing
            }
        }
        Row {
            id: actions

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            CalloutPreviewButton {
                objectName: row.keyPrefix + "-preview-" + row.index
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                text: row.text
            }
            CalloutTextButton {
                objectName: row.keyPrefix + "-edit-" + row.index
                anchors.verticalCenter: parent.verticalCenter
                text: "Edit"
                action: row.saving ? null : row.editAction
            }
            CalloutTextButton {
                objectName: row.keyPrefix + "-delete-" + row.index
                anchors.verticalCenter: parent.verticalCenter
                text: "Delete"
                action: row.saving ? null : row.deleteAction
            }
            ThemeSwitch {
                id: toggle

                objectName: row.keyPrefix + "-switch-" + row.index
                anchors.verticalCenter: parent.verticalCenter
                enabled: !row.saving
                checked: row.rowEnabled
                Accessible.name: row.switchName
                onToggled: {
                    toggle.checked = Qt.binding(() => row.rowEnabled);
                    const action = row.toggleAction;
                    if (typeof action === "function")
                        action(!row.rowEnabled);
                }
            }
        }
    }
}

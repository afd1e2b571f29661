pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Conditional rules": the player's if-then callouts, each a sentence with
// its timing, and the add, edit, switch and delete of one rule at a time.
Item {
    id: tab

    property ConditionalRulesTabController controller: ConditionalRulesTabController {}
    // Made from their files, not inline: the dialog host builds them in a
    // context of its own, where a bound inline component may not be made.
    readonly property Component ruleDialog: Qt.createComponent("ConditionalRuleDialog.qml")
    readonly property Component deleteDialog: Qt.createComponent("../../../widgets/settings/SettingsConfirmDialog.qml")
    readonly property var rows: tab.controller.rows

    function openBuilder(id: string) {
        const draft = tab.controller.openBuilder(id);
        if (!draft)
            return;
        const result = DialogService.show(tab.ruleDialog, { draft: draft });
        result.resolved.connect(() => tab.controller.closeBuilder(draft));
    }

    function confirmDelete(id: string) {
        const result = DialogService.show(tab.deleteDialog, {
            title: "Delete this rule?",
            body: tab.controller.quotedText(id),
            confirmLabel: "Delete",
            destructive: true
        });
        result.resolved.connect(value => {
            if (value === true)
                tab.controller.deleteRule(id);
        });
    }

    objectName: "conditional-rules-tab"
    implicitHeight: tab.controller.loading || tab.controller.loadFailed ? 240 : body.implicitHeight
    Component.onDestruction: tab.controller.close()

    MarkLoader {
        anchors.centerIn: parent
        visible: tab.controller.loading
        label: "Loading your callouts"
    }
    EmptyState {
        objectName: "conditional-rules-load-failed"
        anchors.fill: parent
        visible: tab.controller.loadFailed
        title: "Callouts did not load"
        message: tab.controller.loadErrorText
        actionLabel: "Retry"
        actionable: true
        onAction: tab.controller.retry()
    }
    Column {
        id: body

        width: tab.width
        visible: !tab.controller.loading && !tab.controller.loadFailed
        spacing: 12


        Item {
            width: body.width
            height: Math.max(headerTexts.implicitHeight, headerTrailing.implicitHeight)

            Column {
                id: headerTexts

                width: parent.width - headerTrailing.width - 12
                spacing: 4

                StyledText {
                    width: parent.width
                    textStyle: AppTextStyles.title
                    textFormat: Text.PlainText
                    text: "Conditional rules"
                }
                StyledText {
                    width: parent.width
                    textStyle: AppTextStyles.small
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: "If-then reminders checked live in game. Only verified game data can be used. Up to 10."
                }
            }
            Item {
                id: headerTrailing

                anchors.right: parent.right
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
                width: implicitWidth
                height: implicitHeight

                CalloutAddButton {
                    objectName: "conditional-rules-add"
                    label: "Add rule"
                    blockedReason: tab.controller.addBlockedReason
                    action: tab.controller.addBlockedReason === "" ? () => tab.openBuilder("") : null
                }
            }
        }
        ResultLine {
            width: body.width
            controller: tab.controller.resultLine
        }
        EmptyState {
            width: body.width
            visible: tab.rows.length === 0
            title: "No conditional rules yet"
            message: "Try \u201cIf my Manta Style has been unused for 3:00, my coach says use your manta.\u201d"
        }
        SettingsGroup {
            width: body.width
            visible: tab.rows.length > 0

            Column {
                width: parent ? parent.width : 0

                Repeater {
                    model: tab.rows

                    CalloutRuleRowFrame {
                        id: row

                        required property var modelData
                        required property int index

                        objectName: "conditional-rule-row-" + row.index
                        width: parent ? parent.width : 0
                        rowEnabled: row.modelData.enabled

                        Row {
                            width: row.width - 16
                            spacing: 8
                            opacity: row.modelData.enabled ? 1 : 0.5

                            Column {
                                width: parent.width - actions.width - 8
                                spacing: 4

                                StyledText {
                                    width: parent.width
                                    textStyle: AppTextStyles.body
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    text: row.modelData.quoted
                                }
                                StyledText {
                                    width: parent.width
                                    textStyle: AppTextStyles.small
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    text: row.modelData.conditions
                                }
                                StyledText {
                                    width: parent.width
                                    textStyle: AppTextStyles.number
                                    forcedColor: "#FF8FA6C4"
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    text: row.modelData.timing
                                }
                            }
                            Row {
                                id: actions

                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4

                                CalloutPreviewButton {
                                    objectName: "conditional-rule-preview-" + row.index
                                    anchors.verticalCenter: parent.verticalCenter
                                    compact: true
                                    text: row.modelData.text
                                }
                                CustomButton {
                                    variant: ButtonStyles.Text
                                    objectName: "conditional-rule-edit-" + row.index
                                    text: "Edit"
                                    size: ButtonStyles.Small
                                    action: tab.controller.saving ? null : () => tab.openBuilder(row.modelData.id)
                                }
                                CustomButton {
                                    variant: ButtonStyles.Text
                                    objectName: "conditional-rule-delete-" + row.index
                                    text: "Delete"
                                    size: ButtonStyles.Small
                                    action: tab.controller.saving ? null : () => tab.confirmDelete(row.modelData.id)
                                }
                                ThemeSwitch {
                                    id: toggle

                                    objectName: "conditional-rule-switch-" + row.index
                                    anchors.verticalCenter: parent.verticalCenter
                                    enabled: !tab.controller.saving
                                    checked: row.modelData.enabled
                                    Accessible.name: "Rule on"
                                    onToggled: {
                                        // The reloaded rule moves the switch, not the tap.
                                        toggle.checked = Qt.binding(() => row.modelData.enabled);
                                        tab.controller.setEnabled(row.modelData.id, !row.modelData.enabled);
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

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
    CalloutLoadFailedView {
        objectName: "conditional-rules-load-failed"
        anchors.fill: parent
        visible: tab.controller.loadFailed
        error: tab.controller.loadErrorText
        retryAction: () => tab.controller.retry()
    }
    Column {
        id: body

        width: tab.width
        visible: !tab.controller.loading && !tab.controller.loadFailed
        spacing: 12

        CalloutSectionHeader {
            width: body.width
            title: "Conditional rules"
            subtitle: "If-then reminders checked live in game. Only verified game data can be used. Up to 10."
            trailing: CalloutAddButton {
                objectName: "conditional-rules-add"
                label: "Add rule"
                blockedReason: tab.controller.addBlockedReason
                action: tab.controller.addBlockedReason === "" ? () => tab.openBuilder("") : null
            }
        }
        ResultLine {
            width: body.width
            controller: tab.controller.resultLine
        }
        CalloutEmptyState {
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

                    CalloutListRow {
                        id: row

                        required property var modelData
                        required index

                        width: parent ? parent.width : 0
                        keyPrefix: "conditional-rule"
                        rowEnabled: row.modelData.enabled
                        text: row.modelData.text
                        quoted: row.modelData.quoted
                        conditions: row.modelData.conditions
                        switchName: "Rule on"
                        editAction: () => tab.openBuilder(row.modelData.id)
                        deleteAction: () => tab.confirmDelete(row.modelData.id)
                        toggleAction: on => tab.controller.setEnabled(row.modelData.id, on)
                        timing: row.modelData.timing
                        saving: tab.controller.saving
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Timed prompts": the player's own reminders at set game-clock times, up
// to 20, added empty or from the starter library, each change sent at once.
Item {
    id: tab

    property CustomPromptsTabController controller: CustomPromptsTabController {}
    // Made from their files, not inline: the dialog host builds them in a
    // context of its own, where a bound inline component may not be made.
    readonly property Component promptDialog: Qt.createComponent("CustomPromptDialog.qml")
    readonly property Component libraryDialog: Qt.createComponent("CalloutTemplateLibraryDialog.qml")
    readonly property Component deleteDialog: Qt.createComponent("../../../widgets/settings/SettingsConfirmDialog.qml")
    readonly property var rows: tab.controller.rows

    function openDraft(draft: CustomPromptDraft) {
        if (!draft)
            return;
        const result = DialogService.show(tab.promptDialog, { draft: draft });
        result.resolved.connect(() => tab.controller.closeEditor(draft));
    }

    function openLibrary() {
        const result = DialogService.show(tab.libraryDialog, { templates: tab.controller.templates });
        result.resolved.connect(value => {
            if (typeof value === "number")
                tab.openDraft(tab.controller.adoptTemplate(value));
        });
    }

    function confirmDelete(id: string) {
        const result = DialogService.show(tab.deleteDialog, {
            title: "Delete this prompt?",
            body: tab.controller.quotedText(id),
            confirmLabel: "Delete",
            destructive: true
        });
        result.resolved.connect(value => {
            if (value === true)
                tab.controller.deletePrompt(id);
        });
    }

    objectName: "custom-prompts-tab"
    implicitHeight: tab.controller.loading || tab.controller.loadFailed ? 240 : body.implicitHeight
    Component.onDestruction: tab.controller.close()

    MarkLoader {
        anchors.centerIn: parent
        visible: tab.controller.loading
        label: "Loading your callouts"
    }
    CalloutLoadFailedView {
        objectName: "custom-prompts-load-failed"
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
            title: "Timed prompts"
            subtitle: "Your own reminders at a set game time. Up to 20, kept short for the coach voice."
            trailing: Row {
                spacing: 8

                CalloutTextButton {
                    objectName: "custom-prompts-library"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Add from library"
                    size: ButtonStyles.Medium
                    action: tab.controller.libraryEnabled ? () => tab.openLibrary() : null
                }
                CalloutAddButton {
                    objectName: "custom-prompts-add"
                    label: "Add prompt"
                    action: tab.controller.canAdd ? () => tab.openDraft(tab.controller.openEditor("")) : null
                }
            }
        }
        ResultLine {
            width: body.width
            controller: tab.controller.resultLine
        }
        CalloutEmptyState {
            width: body.width
            visible: tab.rows.length === 0
            title: "No custom prompts yet"
            message: "Try \u201ccheck the map and count missing heroes\u201d at twelve minutes, repeating every five."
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
                        keyPrefix: "custom-prompt"
                        rowEnabled: row.modelData.enabled
                        text: row.modelData.text
                        quoted: row.modelData.quoted
                        switchName: "Prompt on"
                        editAction: () => tab.openDraft(tab.controller.openEditor(row.modelData.id))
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

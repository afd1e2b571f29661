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
    EmptyState {
        objectName: "custom-prompts-load-failed"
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
                    text: "Timed prompts"
                }
                StyledText {
                    width: parent.width
                    textStyle: AppTextStyles.small
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: "Your own reminders at a set game time. Up to 20, kept short for the coach voice."
                }
            }
            Item {
                id: headerTrailing

                anchors.right: parent.right
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
                width: implicitWidth
                height: implicitHeight

                Row {
                    spacing: 8

                    CustomButton {
                        variant: ButtonStyles.Text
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
        }
        ResultLine {
            width: body.width
            controller: tab.controller.resultLine
        }
        EmptyState {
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

                    CalloutRuleRowFrame {
                        id: row

                        required property var modelData
                        required property int index

                        objectName: "custom-prompt-row-" + row.index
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
                                    objectName: "custom-prompt-preview-" + row.index
                                    anchors.verticalCenter: parent.verticalCenter
                                    compact: true
                                    text: row.modelData.text
                                }
                                CustomButton {
                                    variant: ButtonStyles.Text
                                    objectName: "custom-prompt-edit-" + row.index
                                    text: "Edit"
                                    size: ButtonStyles.Small
                                    action: tab.controller.saving ? null
                                        : () => tab.openDraft(tab.controller.openEditor(row.modelData.id))
                                }
                                CustomButton {
                                    variant: ButtonStyles.Text
                                    objectName: "custom-prompt-delete-" + row.index
                                    text: "Delete"
                                    size: ButtonStyles.Small
                                    action: tab.controller.saving ? null : () => tab.confirmDelete(row.modelData.id)
                                }
                                ThemeSwitch {
                                    id: toggle

                                    objectName: "custom-prompt-switch-" + row.index
                                    anchors.verticalCenter: parent.verticalCenter
                                    enabled: !tab.controller.saving
                                    checked: row.modelData.enabled
                                    Accessible.name: "Prompt on"
                                    onToggled: {
                                        // The reloaded prompt moves the switch, not the tap.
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

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The built-in callouts tab: the summary strip, the role chips, the kind
// segments, the rows for the role and for every role, the save bar while
// changes are staged, and the result line. Everything shown comes from
// BuiltinCalloutsController; the tab takes no settings.
Item {
    id: tab

    readonly property BuiltinCalloutsController controller: BuiltinCalloutsController {}

    objectName: "builtinCalloutsTab"
    width: parent ? parent.width : 900
    implicitHeight: Math.max(column.implicitHeight, 120)

    // A card of rows with a hairline between neighbours, as the settings
    // groups draw them.
    component RowsGroup: Rectangle {
        id: group

        property string title
        property var rows: []

        width: column.width
        implicitHeight: groupColumn.implicitHeight + 16
        color: "#FF04080E"

        Column {
            id: groupColumn

            x: 24
            y: 8
            width: group.width - 48

            StyledText {
                visible: group.title !== ""
                textFormat: Text.PlainText
                textStyle: AppTextStyles.eyebrow
                text: group.title
                bottomPadding: 4
            }
            Repeater {
                model: group.rows

                Column {
                    id: slot

                    required property var modelData
                    required property int index

                    width: groupColumn.width

                    Rectangle {
                        visible: slot.index > 0
                        width: slot.width
                        height: 1
                        color: "#14FFFFFF"
                    }
                    BuiltinCalloutRow {
                        width: slot.width
                        row: slot.modelData
                        controller: tab.controller
                    }
                }
            }
        }
    }

    SweepRelay {
        id: roleRelay
    }
    SweepRelay {
        id: kindRelay
    }
    Connections {
        target: tab.controller

        function onChanged() {
            roleRelay.select(tab.controller.selectedRoleIndex);
            kindRelay.select(tab.controller.selectedKindIndex);
        }
    }
    Component.onCompleted: {
        roleRelay.select(tab.controller.selectedRoleIndex);
        kindRelay.select(tab.controller.selectedKindIndex);
    }

    MarkLoader {
        objectName: "callouts-loading"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        visible: tab.controller.view === "loading"
        size: 40
        label: "Loading your callouts"
    }

    CalloutLoadFailedView {
        objectName: "callouts-load-failed"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        width: tab.width
        visible: tab.controller.view === "error"
        error: tab.controller.errorText
        retryAction: () => tab.controller.retry()
    }

    Column {
        id: column

        visible: tab.controller.view === "content"
        width: tab.width
        spacing: 16

        Row {
            objectName: "callouts-summary"
            width: column.width
            height: 64

            Repeater {
                model: [
                    "timed built-in callouts",
                    "customised by you",
                    "custom prompts"
                ]

                Item {
                    id: figure

                    required property string modelData
                    required property int index

                    width: column.width / 3
                    height: 64

                    Rectangle {
                        visible: figure.index > 0
                        width: 1
                        height: parent.height - 16
                        anchors.verticalCenter: parent.verticalCenter
                        color: "#14FFFFFF"
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 2

                        StyledText {
                            objectName: tab.controller.summaryValueKey(figure.index)
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            textStyle: AppTextStyles.numberLg
                            text: String(tab.controller.summary.length > figure.index
                                         ? tab.controller.summary[figure.index] : 0)
                        }
                        StyledText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            textStyle: AppTextStyles.small
                            maximumLineCount: 1
                            text: figure.modelData
                        }
                    }
                }
            }
        }

        Flow {
            width: column.width
            spacing: 8

            Repeater {
                model: tab.controller.roleLabels

                SettingsChip {
                    id: roleChip

                    required property string modelData
                    required property int index

                    objectName: "callouts-role-" + roleChip.modelData
                    label: roleChip.modelData
                    selected: roleChip.index === tab.controller.selectedRoleIndex
                    glow: true
                    relay: roleRelay
                    slotIndex: roleChip.index
                    sweepDirection: roleRelay.revision >= 0 ? roleRelay.edgeFor(roleChip.selected) : 3
                    action: () => tab.controller.selectRole(roleChip.modelData)
                }
            }
        }

        Row {
            id: kinds

            width: column.width
            spacing: 8

            Repeater {
                model: tab.controller.kindSegments

                SettingsChip {
                    id: kindChip

                    required property var modelData
                    required property int index

                    objectName: kindChip.modelData.key
                    width: (kinds.width - 16) / 3
                    label: kindChip.modelData.label
                    fit: true
                    selected: kindChip.index === tab.controller.selectedKindIndex
                    glow: true
                    relay: kindRelay
                    slotIndex: kindChip.index
                    sweepDirection: kindRelay.revision >= 0 ? kindRelay.edgeFor(kindChip.selected) : 3
                    action: () => tab.controller.selectKind(kindChip.modelData.kind)
                }
            }
        }
        StyledText {
            objectName: "callouts-kind-helper"
            width: column.width
            textFormat: Text.PlainText
            textStyle: AppTextStyles.small
            wrapMode: Text.Wrap
            text: tab.controller.kindHint
        }

        RowsGroup {
            objectName: "callouts-role-rows"
            visible: tab.controller.roleRows.length > 0
            title: ""
            rows: tab.controller.roleRows
        }
        Item {
            visible: tab.controller.roleRows.length > 0 && tab.controller.allRolesRows.length > 0
            width: 1
            height: 8
        }
        RowsGroup {
            objectName: "callouts-all-roles-rows"
            visible: tab.controller.allRolesRows.length > 0
            title: "PLAYS FOR EVERY ROLE, CHANGES APPLY TO ALL ROLES"
            rows: tab.controller.allRolesRows
        }
        CalloutEmptyState {
            objectName: "callouts-empty"
            visible: tab.controller.emptyTitle !== ""
            width: column.width
            title: tab.controller.emptyTitle
            message: "Pick another role or kind above."
        }
        StyledText {
            objectName: "callouts-events-note"
            visible: tab.controller.showEventsNote
            width: column.width
            textFormat: Text.PlainText
            textStyle: AppTextStyles.small
            wrapMode: Text.Wrap
            text: "These follow the match, not the clock. There is no time to adjust, but you can mute them or reword what the coach says."
        }

        Row {
            objectName: "callouts-save-bar"
            visible: tab.controller.saveBarShown
            width: column.width
            spacing: 12

            StyledText {
                objectName: "callouts-save-bar-text"
                Accessible.role: Accessible.StaticText
                Accessible.name: tab.controller.saveBarText
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - discardButton.width - saveButton.width - 24
                textFormat: Text.PlainText
                textStyle: AppTextStyles.small
                wrapMode: Text.Wrap
                text: tab.controller.saveBarText
            }
            CalloutTextButton {
                id: discardButton

                objectName: "callouts-discard"
                anchors.verticalCenter: parent.verticalCenter
                text: "Discard"
                action: tab.controller.saving ? null : () => tab.controller.discard()
            }
            CustomButton {
                id: saveButton

                objectName: "callouts-save"
                text: tab.controller.saving ? "Saving\u2026" : "Save changes"
                size: ButtonStyles.Small
                action: tab.controller.saving ? null : () => tab.controller.save()
            }
        }
        ResultLine {
            objectName: "callouts-result-line"
            Accessible.role: Accessible.StaticText
            Accessible.name: tab.controller.resultLine.text
            width: column.width
            controller: tab.controller.resultLine
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The settings kit side by side, with the role hotkeys section over the
// test's scripted source and the root's dialog host.
Rectangle {
    id: sheet

    property DialogResult lastResult: null
    property string hostileText: ""
    property string markupText: "<b>Coach</b> says <i>hi</i> &amp; <a href='x'>link</a>"
    property bool tapped: false

    color: AppColors.background

    function openConfirm(destructive: bool) {
        sheet.lastResult = SettingsConfirm.show("Restart the app?", "Quorvalis closes and opens again to apply the update.",
                                                destructive ? "Delete" : "Restart", destructive);
    }
    function showResult(text: string, error: bool) {
        result.show(text, error);
    }

    ResultLineController {
        id: result
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(column.height, hotkeys.height) + 64
        clip: true

        RoleHotkeysSection {
            id: hotkeys

            objectName: "hotkeys"
            x: column.x + column.width + 32
            y: 32
            width: column.width
        }
        Column {
            id: column

            x: 32
            y: 32
            width: (sheet.width - 96) / 2
            spacing: 20

            SettingsHeader {
                width: column.width
                eyebrow: "Settings"
                title: "Make Quorvalis yours"
                subtitle: "Voice, display, hotkeys and updates."
                revealKey: "settings-kit-sheet"
            }
            SettingsGroup {
                width: column.width
                title: "Kit"

                SettingsRow {
                    objectName: "row.markup"
                    label: sheet.markupText
                    description: sheet.markupText
                    trailing: SettingsTag {
                        label: "Beta"
                        outlineColor: "#FFF5C542"
                    }
                }
                SettingsLinkRow {
                    objectName: "link.active"
                    label: "Performance monitor"
                    description: "Frame times, memory and the coach's processes."
                    action: () => sheet.tapped = true
                }
                SettingsLinkRow {
                    objectName: "link.inert"
                    label: "Diagnostics"
                    description: "Nothing to open here."
                    trailing: SettingsTag {
                        label: "Soon"
                    }
                }
                SettingsRow {
                    label: "UI size"
                    compact: true
                    below: Row {
                        spacing: 8

                        Repeater {
                            model: ["Small", "Default", "Large 115%"]

                            SettingsChip {
                                required property string modelData
                                required property int index

                                label: modelData
                                selected: index === 1
                                glow: true
                                fit: true
                                width: 120
                            }
                        }
                    }
                }
                SettingsRow {
                    label: "Voice volume"
                    compact: true
                    trailing: SettingsSlider {
                        width: 240
                        from: 0
                        to: 100
                        value: 63
                    }
                    below: ResultLine {
                        objectName: "result.line"
                        width: column.width - 48
                        controller: result
                    }
                }
                SettingsRow {
                    label: "Coach name"
                    compact: true
                    below: Column {
                        width: column.width - 48
                        spacing: 16

                        SettingsField {
                            objectName: "field.plain"
                            width: parent.width
                            label: "Name"
                            hint: "Type a name"
                            helperText: "Shown in the coach's callouts."
                            maxLength: 20
                        }
                        SettingsField {
                            objectName: "field.error"
                            width: parent.width
                            label: "Phrase"
                            text: "delete"
                            errorText: "Type DELETE to confirm."
                            monospace: true
                        }
                    }
                }
                SettingsRow {
                    objectName: "row.hostile"
                    label: "Long text"
                    compact: true
                    description: sheet.hostileText
                }
            }
        }
    }

    DialogHost {
        anchors.fill: parent
    }
}

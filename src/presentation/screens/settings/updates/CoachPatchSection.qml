pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "COACH PATCHES": the coach's plugin-patch state with its notes and a
// check now, the beta patch channel switch and the reset to the coach's
// bundled code. All three wait while the patch service is busy or the coach
// has never run; a check's outcome shows once in the result line.
SettingsGroup {
    id: section

    property CoachPatchSectionController controller: CoachPatchSectionController {}

    objectName: "coach-patches-section"
    title: "COACH PATCHES"

    Component.onCompleted: section.controller.open()
    Component.onDestruction: section.controller.close()

    rows: [
        SettingsRow {
            objectName: "coach-patches-status"
            compact: true
            label: "Coach plugin patches"
            descriptionView: Column {
                width: parent ? parent.width : implicitWidth
                spacing: 2

                Repeater {
                    model: section.controller.lines

                    UpdatesValueLine {
                        required property var modelData

                        width: parent ? parent.width : 0
                        label: modelData.label
                        value: modelData.value
                    }
                }
                StyledText {
                    objectName: "coach-patches-note"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: text !== ""
                    width: parent.width
                    textStyle: AppTextStyles.small
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: section.controller.versionNote
                }
                StyledText {
                    objectName: "coach-patches-warning"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: text !== ""
                    width: parent.width
                    textStyle: AppTextStyles.small
                    textFormat: Text.PlainText
                    forcedColor: "#FFF5C542"
                    wrapMode: Text.Wrap
                    text: section.controller.warning
                }
                StyledText {
                    objectName: "coach-patches-error"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: text !== ""
                    width: parent.width
                    textStyle: AppTextStyles.small
                    textFormat: Text.PlainText
                    forcedColor: "#FFFF4D4D"
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    text: section.controller.errorText
                }
                StyledText {
                    objectName: "coach-patches-restarting"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: text !== ""
                    width: parent.width
                    textStyle: AppTextStyles.small
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: section.controller.restartingText
                }
                ResultLine {
                    width: parent.width
                    Accessible.role: Accessible.StaticText
                    Accessible.name: section.controller.resultLine.text
                    controller: section.controller.resultLine
                }
            }
            trailing: CustomButton {
                objectName: "coach-patches-check"
                text: section.controller.checkLabel
                variant: ButtonStyles.Outlined
                size: ButtonStyles.Small
                action: section.controller.busy ? null : () => section.controller.checkNow()
            }
        },
        SettingsRow {
            objectName: "coach-patches-beta"
            compact: true
            label: "Use beta patches"
            description: section.controller.betaDescription
            trailing: ThemeSwitch {
                objectName: "coach-patches-beta-switch"
                Accessible.name: "Use beta patches"
                checked: section.controller.beta
                enabled: !section.controller.busy
                // The switch follows the coach's channel: a toggle only asks.
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => section.controller.beta);
                    section.controller.switchChannel(wanted);
                }
            }
        },
        SettingsRow {
            objectName: "coach-patches-reset"
            compact: true
            label: "Reset patches"
            description: "Restarts the coach with its original bundled code."
            trailing: CustomButton {
                objectName: "coach-patches-reset-button"
                text: "Reset"
                variant: ButtonStyles.Text
                size: ButtonStyles.Small
                action: section.controller.busy ? null : () => section.controller.resetPatches()
            }
        }
    ]
}

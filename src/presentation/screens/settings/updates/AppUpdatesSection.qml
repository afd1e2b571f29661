pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "APP UPDATES": the running build with a patch check now, the full
// updater's row, the beta track switch (asked first; "Restart now" once the
// track changed here) and the reset of cached updates.
SettingsGroup {
    id: section

    property AppUpdatesSectionController controller: AppUpdatesSectionController {}

    objectName: "app-updates-section"
    title: "APP UPDATES"

    Component.onCompleted: section.controller.open()
    Component.onDestruction: section.controller.close()

    rows: [
        SettingsRow {
            objectName: "app-updates-version"
            compact: true
            label: "Version"
            descriptionView: StyledText {
                objectName: "app-updates-version-text"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                width: parent ? parent.width : implicitWidth
                textStyle: AppTextStyles.small
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: section.controller.versionText
            }
            trailing: CustomButton {
                objectName: "app-updates-check"
                text: section.controller.checkLabel
                variant: ButtonStyles.Outlined
                size: ButtonStyles.Small
                action: section.controller.checkEnabled ? () => section.controller.checkNow() : null
            }
        },
        BinaryUpdateSettingsSection {},
        SettingsRow {
            objectName: "app-updates-beta"
            compact: true
            label: "Receive beta updates"
            descriptionView: Column {
                width: parent ? parent.width : implicitWidth
                spacing: 4

                StyledText {
                    objectName: "app-updates-beta-description"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    width: parent.width
                    textStyle: AppTextStyles.small
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: section.controller.betaDescription
                }
                ResultLine {
                    width: parent.width
                    Accessible.role: Accessible.StaticText
                    Accessible.name: section.controller.resultLine.text
                    controller: section.controller.resultLine
                }
            }
            trailing: ThemeSwitch {
                objectName: "app-updates-beta-switch"
                Accessible.name: "Receive beta updates"
                checked: section.controller.beta
                enabled: !section.controller.busy
                // The switch shows the stored track: a toggle only asks.
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => section.controller.beta);
                    section.controller.switchTrack(wanted);
                }
            }
            below: CustomButton {
                objectName: "app-updates-restart"
                visible: section.controller.restartPending
                // No room is kept under the row until the track changed.
                height: visible ? implicitHeight : 0
                text: "Restart now"
                variant: ButtonStyles.Outlined
                size: ButtonStyles.Small
                action: () => section.controller.restartNow()
            }
        },
        SettingsRow {
            objectName: "app-updates-reset"
            compact: true
            label: "Reset updates"
            description: "Clears cached updates and restarts the app. Your settings and data are kept."
            trailing: CustomButton {
                objectName: "app-updates-reset-button"
                text: "Reset"
                variant: ButtonStyles.Text
                size: ButtonStyles.Small
                action: section.controller.busy ? null : () => section.controller.resetUpdates()
            }
        }
    ]
}

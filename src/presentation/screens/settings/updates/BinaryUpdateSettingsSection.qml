pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Full app updates": the installed version, its release channel, the
// release on offer, the last check and the updater's status (red when it
// failed), with "Check version". Nothing at all without the full updater.
SettingsRow {
    id: root

    property BinaryUpdateSettingsSectionController controller: BinaryUpdateSettingsSectionController {}

    objectName: "app-updates-full"
    visible: root.controller.available
    height: root.visible ? implicitHeight : 0
    compact: true
    label: "Full app updates"

    Component.onDestruction: root.controller.close()

    descriptionView: Column {
        width: parent ? parent.width : implicitWidth
        spacing: 2

        UpdatesValueLine {
            width: parent.width
            maximumLines: 2
            label: "App version"
            value: root.controller.appVersion
        }
        UpdatesValueLine {
            width: parent.width
            maximumLines: 2
            label: "Release channel"
            value: root.controller.releaseChannel
        }
        UpdatesValueLine {
            width: parent.width
            maximumLines: 2
            label: "Latest release"
            value: root.controller.latestRelease
        }
        UpdatesValueLine {
            width: parent.width
            maximumLines: 2
            label: "Last checked"
            value: root.controller.lastChecked
        }
        UpdatesValueLine {
            objectName: "app-updates-full-status"
            width: parent.width
            maximumLines: 2
            label: "Status"
            value: root.controller.status
            valueColor: root.controller.statusIsError ? "#FFFF4D4D" : "#FFC5DCFF"
        }
    }
    trailing: CustomButton {
        objectName: "app-updates-full-check"
        text: root.controller.checkLabel
        variant: ButtonStyles.Outlined
        size: ButtonStyles.Small
        action: root.controller.checkEnabled ? () => root.controller.checkNow() : null
    }
}

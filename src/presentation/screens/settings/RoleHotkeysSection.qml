pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The settings page's role hotkeys: a header row (what the hotkeys do, or
// that the coach is offline; "Dota 2 detected" while the game runs; the
// result line of a reset) and, once the bindings are loaded, one row per
// role. It loads after its first frame and follows the provider after.
SettingsGroup {
    id: section

    property RoleHotkeysSectionController controller: RoleHotkeysSectionController {}
    property bool _opened: false

    function openCapture(position: string, roleName: string) {
        if (section.controller.edit(position))
            DialogService.show(section.captureDialog, { position: position, roleName: roleName });
    }

    objectName: "role-hotkeys-section"
    title: "HOTKEYS"

    // The group's children are its rows, so these two are held by name.
    readonly property Connections _firstFrame: Connections {
        target: section.Window.window
        enabled: !section._opened

        function onFrameSwapped() {
            section._opened = true;
            section.controller.open();
        }
    }
    readonly property Component captureDialog: Component {
        HotkeyCaptureDialogView {}
    }

    Component.onDestruction: section.controller.close()

    rows: [
        SettingsRow {
            objectName: "role-hotkeys-header"
            label: "Role override hotkeys"
            descriptionView: Column {
                width: parent ? parent.width : implicitWidth
                spacing: 4

                StyledText {
                    objectName: "role-hotkeys-description"
                    width: parent.width
                    textStyle: AppTextStyles.small
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: section.controller.description
                }
                ResultLine {
                    width: parent.width
                    controller: section.controller.resultLine
                }
            }
            trailing: SettingsTag {
                objectName: "role-hotkeys-dota-tag"
                visible: section.controller.dotaDetected
                label: "Dota 2 detected"
            }
        },
        Column {
            objectName: "role-hotkeys-rows"
            visible: section.controller.loaded

            Repeater {
                model: section.controller.rows

                Column {
                    id: rowEntry

                    required property var modelData
                    required property int index

                    width: parent ? parent.width : 0

                    SettingsHairline {
                        visible: rowEntry.index > 0
                        width: parent.width
                    }
                    HotkeyRow {
                        width: parent.width
                        entry: rowEntry.modelData
                        editAction: (position, roleName) => section.openCapture(position, roleName)
                        resetAction: position => section.controller.reset(position)
                    }
                }
            }
        }
    ]
}

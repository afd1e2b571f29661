pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Pick a subject": the catalog's facts and items, searchable, in foldable
// groups. It answers {"kind", "key"} for the option tapped, or nothing.
SettingsDialog {
    id: dialog

    property CalloutSubjectPickerModel picker: null
    // What the player opened or closed, by group key: the list is made again
    // at every keystroke, the groups' state is not.
    property var folded: ({})
    readonly property bool searching: dialog.picker !== null && dialog.picker.query.trim() !== ""

    onSearchingChanged: dialog.folded = {}

    objectName: "subject-picker-dialog"
    title: "Pick a subject"
    Component.onCompleted: if (dialog.picker) dialog.picker.query = ""
    content: Column {
        spacing: 12

        SettingsField {
            id: search

            objectName: "subject-picker-search"
            width: dialog.availableWidth
            hint: "Search anything\u2026"
            autofocus: true
            leading: CalloutIcon {
                name: "search"
                size: 18
                color: "#FF7088A8"
            }
            changeAction: text => {
                if (dialog.picker)
                    dialog.picker.query = text;
            }
        }
        StyledText {
            visible: dialog.picker !== null && dialog.picker.empty
            width: dialog.availableWidth
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            text: "No matches. Try another name."
        }
        Flickable {
            width: dialog.availableWidth
            implicitHeight: Math.min(groups.implicitHeight, 360)
            height: implicitHeight
            contentHeight: groups.implicitHeight
            clip: true

            Column {
                id: groups

                width: parent.width

                Repeater {
                    model: dialog.picker ? dialog.picker.groups : []

                    // The list is made again when the search turns on or off
                    // (and at every keystroke), so each group starts afresh.
                    CollapsibleGroup {
                        id: slot

                        required property var modelData

                        width: groups.width
                        objectName: slot.modelData.key
                        title: slot.modelData.title
                        count: slot.modelData.count
                        options: slot.modelData.options
                        open: slot.modelData.key in dialog.folded ? dialog.folded[slot.modelData.key] : slot.modelData.open
                        onOpenChanged: dialog.folded[slot.modelData.key] = slot.open
                        onPicked: (kind, key) => dialog.finish({ kind: kind, key: key })
                    }
                }
            }
        }
    }
    actions: [
        CustomButton {
            objectName: "subject-picker-cancel"
            variant: ButtonStyles.Text
            text: "Cancel"
            action: () => dialog.finish(undefined)
        }
    ]
}

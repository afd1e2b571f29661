pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Text and UI size": the current step and how to get back to the default,
// over one chip per step. A chip chooses its step at once; the whole window,
// this row included, rescales with it.
SettingsRow {
    id: row

    readonly property UiSizeSectionController controller: UiSizeSectionController {}

    objectName: "ui-size-section"
    label: "Text and UI size"
    descriptionView: Column {
        width: parent ? parent.width : implicitWidth
        spacing: 2

        StyledText {
            objectName: "ui-size-value"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: row.controller.valueText
        }
        StyledText {
            objectName: "ui-size-hint"
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: "Larger sizes show their full effect when the window is maximised. Ctrl + = is bigger, Ctrl + - is smaller."
        }
    }
    below: Flow {
        width: row.width
        spacing: 8
        bottomPadding: 4

        Repeater {
            model: row.controller.chips

            SettingsChip {
                id: chip

                required property var modelData
                required property int index

                objectName: chip.modelData.key
                label: chip.modelData.label
                accessibleLabel: chip.modelData.accessibleLabel
                glow: true
                selected: chip.index === row.controller.currentIndex
                relay: relay
                slotIndex: chip.index
                sweepDirection: relay.revision >= 0 ? relay.edgeFor(chip.selected) : 3
                action: () => row.controller.choose(chip.index)
            }
        }
    }

    SweepRelay {
        id: relay
    }
    Connections {
        target: row.controller

        function onChanged() {
            relay.select(row.controller.currentIndex);
        }
    }
    Component.onCompleted: relay.select(row.controller.currentIndex)
}

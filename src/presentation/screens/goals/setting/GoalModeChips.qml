pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The two goal-setting modes as chips. The selection sweep enters a chip
// from the left when the chip's selected flag equals the travel's forward
// flag, from the right otherwise.
Row {
    id: root

    property int selectedIndex: 0
    property bool forward: true
    readonly property var labels: ["Suggested goal setting", "Custom goal setting"]
    readonly property var anchors_: ["tour_goals_suggested_tab", "tour_goals_custom_tab"]

    signal selected(int index)

    spacing: 12

    Repeater {
        model: 2

        delegate: PerfChip {
            id: chip

            required property int index

            objectName: "goalModeChip." + chip.index
            label: root.labels[chip.index]
            selected: root.selectedIndex === chip.index
            // SweepDirection: 1 from the right, 3 from the left.
            sweepDirection: chip.selected === root.forward ? 3 : 1
            TourAnchor.key: root.anchors_[chip.index]
            onTapped: root.selected(chip.index)
        }
    }
}

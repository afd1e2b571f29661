pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The two modes of an unlocked role, the fill entering from the side the
// selection moved away from.
Row {
    id: root

    required property RoleInsightsPanelController controller
    // The mode last drawn, and whether the move to the current one went to
    // a later mode.
    property int shownMode: -1
    property bool forward: true

    spacing: 8
    Component.onCompleted: root.shownMode = root.controller.mode

    Connections {
        target: root.controller

        function onModeChanged() {
            root.forward = root.shownMode < root.controller.mode;
            root.shownMode = root.controller.mode;
        }
    }

    Repeater {
        model: root.controller.modeLabels

        PerfChip {
            required property string modelData
            required property int index

            objectName: "riModeChip." + index
            chipHeight: 40
            label: modelData
            selected: index === root.controller.mode
            sweepDirection: selected === root.forward ? 3 : 1
            onTapped: root.controller.selectMode(index)
        }
    }
}

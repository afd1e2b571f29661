pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A role's phase panels as PhaseViewSpec::toVariant gives them, one below
// the other.
Column {
    id: root

    property var spec: []

    Repeater {
        model: root.spec
        delegate: PhasePanelView {
            required property var modelData
            required property int index

            objectName: "phase-panel-" + index
            width: root.width
            height: implicitHeight
            panel: modelData
            last: index === root.spec.length - 1
        }
    }
}

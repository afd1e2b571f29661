pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One phase panel of a spec: its shell and blocks, or the empty panel. A
// filled panel is followed by 14 px unless it is the last; an empty one
// brings its own 14-px margin.
Item {
    id: root

    property var panel: ({})
    property bool last: false
    readonly property bool empty: panel?.empty === true

    implicitHeight: empty ? emptyPanel.implicitHeight : shell.implicitHeight + (last ? 0 : 14)

    PhaseV3Shell {
        id: shell
        objectName: "phase-shell"
        visible: !root.empty
        width: root.width
        kicker: root.empty ? "" : (root.panel?.kicker ?? "")
        title: root.empty ? "" : (root.panel?.title ?? "")

        Repeater {
            model: root.empty ? [] : (root.panel?.children ?? [])
            delegate: PhaseBlockView {
                required property var modelData
                width: shell.width - 2 * shell.padding
                block: modelData
            }
        }
    }
    PhaseEmpty {
        id: emptyPanel
        objectName: "phase-empty"
        visible: root.empty
        width: root.width
        kicker: root.empty ? (root.panel?.kicker ?? "") : ""
        line: root.empty ? (root.panel?.emptyLine ?? "") : ""
    }
}

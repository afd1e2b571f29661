import QtQuick
import Quorvalis.Ui

// Two cells side by side, 12 px apart, in a fixed proportion at every width,
// both as tall as the taller one. A cell is a sub-block or a leaf block.
Item {
    id: root

    property var leftBlock: ({})
    property var rightBlock: ({})
    property real leftParts: 1
    property real rightParts: 1
    readonly property real leftWidth: Math.max(0, (width - 12) * leftParts / (leftParts + rightParts))

    implicitHeight: Math.max(left.implicitHeight, right.implicitHeight)

    PhaseRowCell {
        id: left
        objectName: "phase-row-left"
        width: root.leftWidth
        height: root.height
        block: root.leftBlock
    }
    PhaseRowCell {
        id: right
        objectName: "phase-row-right"
        x: root.leftWidth + 12
        width: Math.max(0, root.width - x)
        height: root.height
        block: root.rightBlock
    }
}

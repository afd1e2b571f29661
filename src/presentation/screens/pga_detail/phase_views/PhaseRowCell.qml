import QtQuick
import Quorvalis.Ui

// One cell of a row: a sub-block or a leaf block, drawn at the height given
// (a row stretches its shorter cell to the taller one).
Item {
    id: root

    property var block: ({})
    readonly property bool isSubBlock: (block?.kind ?? "") === "subBlock"

    implicitHeight: isSubBlock ? sub.implicitHeight : leaf.implicitHeight

    PhaseSubBlock {
        id: sub
        visible: root.isSubBlock
        width: root.width
        height: root.isSubBlock ? root.height : 0
        title: root.isSubBlock ? (root.block.title ?? "") : ""
        bodyBlock: root.isSubBlock ? (root.block.children?.[0] ?? ({})) : ({})
        legendBlock: root.isSubBlock ? (root.block.children?.[1] ?? null) : null
    }
    PhaseLeafBlock {
        id: leaf
        visible: !root.isSubBlock
        width: root.width
        height: root.isSubBlock ? 0 : root.height
        block: root.isSubBlock ? ({}) : root.block
    }
}

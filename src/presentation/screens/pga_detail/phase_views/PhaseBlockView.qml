import QtQuick
import Quorvalis.Ui

// One block of a panel: a spacer, a row, a sub-block or a leaf block. Only
// the piece its kind names is given the block; the other stays empty.
Item {
    id: root

    property var block: ({})
    readonly property string kind: block?.kind ?? ""
    readonly property bool isRow: kind === "row2Hero" || kind === "row2Even"
    readonly property bool isCell: kind !== "" && kind !== "gap" && !isRow

    implicitHeight: kind === "gap" ? Math.min(1000, Math.max(0, Number(block.height) || 0))
                    : isRow ? row.implicitHeight : cell.implicitHeight

    PhaseRow2 {
        id: row
        visible: root.isRow
        width: root.width
        height: root.isRow ? implicitHeight : 0
        // 13 : 10 for a hero row, 1 : 1 for an even one.
        leftParts: root.kind === "row2Hero" ? 13 : 1
        rightParts: root.kind === "row2Hero" ? 10 : 1
        leftBlock: root.isRow ? (root.block.children?.[0] ?? ({})) : ({})
        rightBlock: root.isRow ? (root.block.children?.[1] ?? ({})) : ({})
    }
    PhaseRowCell {
        id: cell
        visible: root.isCell
        width: root.width
        height: root.isCell ? implicitHeight : 0
        block: root.isCell ? root.block : ({})
    }
}

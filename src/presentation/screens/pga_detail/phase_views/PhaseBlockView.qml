import QtQuick
import Quorvalis.Ui

// One block of a panel: a spacer, a row, a sub-block or a leaf block. Only
// the piece its kind names is made.
Item {
    id: root

    property var block: ({})
    readonly property string kind: block?.kind ?? ""
    readonly property bool isRow: kind === "row2Hero" || kind === "row2Even"

    implicitHeight: kind === "gap" ? Math.min(1000, Math.max(0, Number(block.height) || 0)) : loader.implicitHeight

    Loader {
        id: loader
        width: root.width
        height: root.implicitHeight
        source: root.kind === "" || root.kind === "gap" ? ""
                : root.kind === "row2Hero" ? "PhaseRow2Hero.qml"
                : root.kind === "row2Even" ? "PhaseRow2Even.qml" : "PhaseRowCell.qml"
    }
    Binding {
        target: loader.item as PhaseRow2
        property: "leftBlock"
        value: root.block.children?.[0] ?? ({})
    }
    Binding {
        target: loader.item as PhaseRow2
        property: "rightBlock"
        value: root.block.children?.[1] ?? ({})
    }
    Binding {
        target: loader.item as PhaseRowCell
        property: "block"
        value: root.block
    }
}

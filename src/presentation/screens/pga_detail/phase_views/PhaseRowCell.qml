import QtQuick
import Quorvalis.Ui

// One cell of a row: a sub-block or a leaf block, drawn at the height given
// (a row stretches its shorter cell to the taller one).
Item {
    id: root

    property var block: ({})
    readonly property bool isSubBlock: (block?.kind ?? "") === "subBlock"

    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        width: root.width
        height: root.height
        source: root.isSubBlock ? "PhaseSubBlock.qml" : "PhaseLeafBlock.qml"
    }
    Binding {
        target: loader.item as PhaseSubBlock
        property: "title"
        value: root.block.title ?? ""
    }
    Binding {
        target: loader.item as PhaseSubBlock
        property: "bodyBlock"
        value: root.block.children?.[0] ?? ({})
    }
    Binding {
        target: loader.item as PhaseSubBlock
        property: "legendBlock"
        value: root.block.children?.[1] ?? null
    }
    Binding {
        target: loader.item as PhaseLeafBlock
        property: "block"
        value: root.block
    }
}

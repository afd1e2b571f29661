pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Chips in equal cells 8 px apart, all as tall as the tallest.
Item {
    id: root

    property var block: ({})
    readonly property var chips: block.chips ?? []
    readonly property real cellWidth: chips.length > 0 ? Math.max(0, (width - 8 * (chips.length - 1)) / chips.length) : 0
    readonly property real tallest: {
        let height = 0;
        for (let i = 0; i < cells.count; ++i) {
            const cell = cells.itemAt(i);
            height = Math.max(height, cell ? cell.implicitHeight : 0);
        }
        return height;
    }

    implicitHeight: tallest

    Repeater {
        id: cells
        model: root.chips
        delegate: PhaseChipBox {
            required property var modelData
            required property int index

            objectName: "phase-chip-" + index
            x: index * (root.cellWidth + 8)
            width: root.cellWidth
            height: root.tallest
            chip: modelData
        }
    }
}

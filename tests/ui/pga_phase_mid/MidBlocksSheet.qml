pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Leaf blocks laid out as a panel would: each entry is {block, half}, a half
// entry taking half the inner width as a cell of an even row does.
Rectangle {
    id: root

    property var entries: []
    property real innerWidth: 600

    color: PhasePalette.color("deepBackground")

    Flow {
        x: 24
        y: 24
        width: root.innerWidth
        spacing: 12

        Repeater {
            model: root.entries
            delegate: PhaseLeafBlock {
                required property var modelData
                required property int index

                objectName: "leaf-" + index
                width: modelData.half ? (root.innerWidth - 12) / 2 : root.innerWidth
                block: modelData.block
            }
        }
    }
}

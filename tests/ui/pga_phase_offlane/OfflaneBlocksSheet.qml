import QtQuick
import Quorvalis.Ui

// Rows of phase leaves as a panel lays them out: the cells of a row share
// its width, and a leaf that is a sub-block's body sits in the sub-block's
// card.
Rectangle {
    id: root

    property var rows: []

    color: AppColors.background

    Column {
        id: column

        x: 32
        y: 32
        width: root.width - 64
        spacing: 16

        Repeater {
            model: root.rows

            delegate: Row {
                id: line

                required property var modelData
                required property int index
                readonly property int count: Math.max(1, line.modelData.length)

                width: column.width
                spacing: 12

                Repeater {
                    model: line.modelData

                    delegate: Rectangle {
                        id: cell

                        required property var modelData
                        required property int index
                        readonly property bool boxed: cell.modelData.kind !== "offlane.suppression"
                        readonly property real padding: cell.boxed ? 14 : 0

                        width: (line.width - line.spacing * (line.count - 1)) / line.count
                        height: leaf.implicitHeight + 2 * cell.padding
                        radius: 6
                        color: cell.boxed ? AppColors.card : "transparent"
                        border.width: cell.boxed ? 1 : 0
                        border.color: AppColors.hairline

                        PhaseLeafBlock {
                            id: leaf

                            objectName: "leaf-" + line.index + "-" + cell.index
                            x: cell.padding
                            y: cell.padding
                            width: cell.width - 2 * cell.padding
                            height: implicitHeight
                            block: cell.modelData
                        }
                    }
                }
            }
        }
    }
}

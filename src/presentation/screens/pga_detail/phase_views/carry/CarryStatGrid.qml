pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Rows of equal cells 10 px apart; each row as tall as its tallest cell. The
// rows come padded, so a short last row keeps the columns lined up.
Column {
    id: root

    property var rows: []
    property int columns: 1
    property bool transparentCells: false

    spacing: 10

    Repeater {
        model: root.rows

        Item {
            id: row

            required property var modelData
            readonly property real cellWidth: Math.max(0, (root.width - 10 * (root.columns - 1)) / Math.max(1, root.columns))

            width: root.width
            height: tallest.height

            CarryTallest {
                id: tallest

                repeater: cells
            }

            Repeater {
                id: cells

                model: row.modelData

                Rectangle {
                    id: cell

                    required property var modelData
                    required property int index

                    objectName: cell.modelData.filler ? "carry-stat-filler" : "carry-stat-cell"
                    x: cell.index * (row.cellWidth + 10)
                    width: row.cellWidth
                    height: row.height
                    visible: !cell.modelData.filler
                    radius: 2
                    color: root.transparentCells ? "transparent" : PhasePalette.color("cardFill")
                    border.width: 1
                    border.color: PhasePalette.color("hairline")
                    implicitHeight: cellBody.implicitHeight + 20

                    Column {
                        id: cellBody

                        x: 10
                        y: 10
                        width: cell.width - 20
                        spacing: 3

                        CarryCaption {
                            width: parent.width
                            text: cell.modelData.label
                        }
                        StyledText {
                            objectName: "carry-stat-value"
                            width: parent.width
                            text: cell.modelData.value
                            textStyle: PgaV3TextStyles.numberMd(PhasePalette.color("primary"))
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }
}

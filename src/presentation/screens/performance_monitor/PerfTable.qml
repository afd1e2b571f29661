pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// A table whose columns share its width by flex weight: the labels upper-
// cased in the header style, then one row per entry of the model (each row
// a list of cells in column order), every row with a hairline under it.
Column {
    id: table

    property var labels: []
    property var flexes: []
    // A keyed model whose "row" role holds {key, cells}.
    property var model: null
    readonly property real flexSum: {
        let sum = 0;
        for (let i = 0; i < table.flexes.length; ++i)
            sum += table.flexes[i];
        return sum > 0 ? sum : 1;
    }

    function columnWidth(index: int): real {
        return table.width * (table.flexes[index] ?? 0) / table.flexSum;
    }

    Item {
        width: table.width
        height: headerRow.implicitHeight

        RowLayout {
            id: headerRow

            width: parent.width
            spacing: 0

            Repeater {
                model: table.labels

                delegate: Item {
                    id: headerCell

                    required property string modelData
                    required property int index

                    Layout.preferredWidth: table.columnWidth(headerCell.index)
                    Layout.alignment: Qt.AlignVCenter
                    implicitHeight: label.implicitHeight + 12

                    Text {
                        id: label

                        x: 4
                        width: parent.width - 8
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: PerfKit.header.font
                        color: PerfKit.header.color
                        text: headerCell.modelData.toUpperCase()
                    }
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: PerfKit.hairline
        }
    }

    Repeater {
        model: table.model

        delegate: Item {
            id: rowItem

            required property var row

            width: table.width
            height: cells.implicitHeight

            RowLayout {
                id: cells

                width: parent.width
                spacing: 0

                Repeater {
                    model: rowItem.row.cells

                    delegate: Item {
                        id: slot

                        required property var modelData
                        required property int index

                        Layout.preferredWidth: table.columnWidth(slot.index)
                        Layout.alignment: Qt.AlignVCenter
                        implicitHeight: content.implicitHeight + 12

                        PerfCell {
                            id: content

                            x: 4
                            width: parent.width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            cellData: slot.modelData
                        }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: PerfKit.hairline
            }
        }
    }
}

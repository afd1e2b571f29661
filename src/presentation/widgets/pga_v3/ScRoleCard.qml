pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// A role card: its rows in up to three equal columns, 24 apart, filled in
// order; a block's heading stays with the block's first row.
ScCard {
    id: root

    // { title, tip, items: [{ heading, row }] } of the section model.
    property var spec: ({})
    property int cols: 1
    readonly property var items: root.spec.items ?? []
    readonly property var runs: ScGrid.roleColumnRuns(root.items.length, root.cols)

    title: root.spec.title ?? ""
    tip: root.spec.tip ?? ""
    // A title or figure wider than the card is cut at its edge.
    clip: true

    Row {
        id: columns
        objectName: "sc-role-columns"
        // Held to the card's width: a row too wide for it (a figure of
        // hundreds of digits) must not widen the card's other rows.
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.maximumWidth: root.width - 2 * root.padding
        spacing: 24

        Repeater {
            model: root.runs.length

            ColumnLayout {
                id: column
                required property int index
                readonly property int start: root.runs.slice(0, column.index).reduce((sum, run) => sum + run, 0)
                objectName: "sc-role-column"
                width: (columns.width - (root.runs.length - 1) * columns.spacing) / root.runs.length
                spacing: 12

                Repeater {
                    model: root.items.slice(column.start, column.start + root.runs[column.index])

                    ColumnLayout {
                        id: entry
                        required property var modelData
                        objectName: "sc-role-item"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.maximumWidth: column.width
                        // What overflows its column is cut there, not drawn
                        // over the next one.
                        clip: true
                        spacing: 0

                        ScSubhead {
                            visible: entry.modelData.heading !== ""
                            text: entry.modelData.heading
                        }
                        ScKv {
                            label: entry.modelData.row.label
                            value: entry.modelData.row.value
                            tip: entry.modelData.row.tip
                            benchmark: entry.modelData.row.benchmark
                            verdict: entry.modelData.row.verdict
                            caption: entry.modelData.row.caption
                        }
                    }
                }
            }
        }
    }
}

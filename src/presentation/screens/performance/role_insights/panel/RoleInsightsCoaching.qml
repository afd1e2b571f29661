pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The selected role's coaching points under a heading and their count
// tags, spread over up to three columns filled one after the other. No
// points: nothing at all, not even the heading.
Item {
    id: root

    // Maps of kind, word, tone, category, headline and explanation.
    property var rows: []
    // Maps of label, count and tone.
    property var tags: []
    readonly property var columns: RiPanelRules.coachingColumns(root.rows.length, root.width)
    readonly property real columnWidth: root.columns.length > 0
        ? Math.max(0, (root.width - 24 * (root.columns.length - 1)) / root.columns.length) : 0

    implicitHeight: root.rows.length > 0 ? body.implicitHeight : 0
    visible: root.rows.length > 0

    Column {
        id: body

        width: root.width

        PerfHairline {
            width: parent.width
        }
        Item {
            width: 1
            height: 20
        }
        PerfPanelHeading {
            width: parent.width
            eyebrow: "Quorvalis coach"
            title: "Coaching points"
        }
        Item {
            width: 1
            height: 12
        }
        Flow {
            width: parent.width
            spacing: 8

            Repeater {
                model: root.tags

                RiCountTag {
                    required property var modelData

                    label: modelData.label
                    count: modelData.count
                    tone: modelData.tone
                }
            }
        }
        Item {
            width: 1
            height: 16
        }
        Row {
            objectName: "coaching.columns"
            spacing: 24

            Repeater {
                model: root.columns

                Column {
                    id: column

                    required property var modelData
                    required property int index

                    objectName: "coaching.column." + index
                    width: root.columnWidth

                    Repeater {
                        model: Math.max(0, column.modelData[1] - column.modelData[0])

                        Reveal {
                            id: reveal

                            required property int index
                            readonly property int rowIndex: column.modelData[0] + reveal.index

                            width: column.width
                            height: coachingRow.implicitHeight
                            // The first eight rows enter one after the other;
                            // the rest are there at once.
                            animate: reveal.rowIndex < 8
                            delay: reveal.rowIndex < 8 ? 40 * reveal.rowIndex : 0
                            rise: 12
                            duration: 320

                            RiCoachingRow {
                                id: coachingRow

                                objectName: "coachingRow." + reveal.rowIndex
                                width: reveal.width
                                row: root.rows[reveal.rowIndex] || ({})
                            }
                        }
                    }
                }
            }
        }
    }
}

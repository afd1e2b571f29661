pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// What worked and what to fix in one phase, a row per point. The rows enter
// one after another the first time this match's take is shown in a run, and
// at rest afterwards.
Item {
    id: root

    // Rows of PgaDebriefPhaseTakes: good, empty, label, text.
    property var rows: []
    property string rangeLabel
    property string revealId
    // Decided once, when the boxes are made.
    readonly property bool atRest: root.revealId.length > 0 && Entrance.seen(root.revealId)

    implicitWidth: 640
    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: root.width
        spacing: 10

        Repeater {
            model: root.rows

            Reveal {
                id: reveal

                required property var modelData
                required property int index

                width: column.width
                delay: Math.max(0, Entrance.delayOrNone(reveal.index, 40, 8, 0))
                rise: 12
                duration: 320
                animate: !root.atRest && reveal.index < 8
                replayOnEntrance: reveal.index < 8

                PgaVerdictRow {
                    objectName: reveal.modelData.good ? "phase-insight-good" : "phase-insight-fix"
                    visible: !reveal.modelData.empty
                    width: reveal.width
                    kind: reveal.modelData.good ? PgaVerdictKind.Good : PgaVerdictKind.Fix
                    label: reveal.modelData.label
                    tag: root.rangeLabel
                    text: reveal.modelData.empty ? "" : reveal.modelData.text
                }
                Column {
                    objectName: reveal.modelData.good ? "phase-insight-good-empty" : "phase-insight-fix-empty"
                    visible: reveal.modelData.empty
                    x: 14
                    width: Math.max(0, reveal.width - 14)
                    spacing: 4

                    PgaV3Label {
                        width: parent.width
                        text: reveal.modelData.label
                    }
                    StyledText {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: reveal.modelData.empty ? reveal.modelData.text : ""
                        textStyle: DsType.body
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A take's proof card: the phase's range and title, its score on the ring
// beside the strength and concern that back the verdict, and the AI's note
// on how the phase is scored.
PgaV3Card {
    id: root

    // One entry of PgaDebriefPhaseTakes.takes.
    property var take: ({})
    readonly property var strength: root.take.strength ?? null
    readonly property var concern: root.take.concern ?? null
    readonly property string scoreLogic: root.take.scoreLogic ?? ""

    Column {
        id: column

        width: Math.max(0, root.width - 32)

        PgaV3Label {
            objectName: "phase-proof-kicker"
            width: column.width
            text: root.take.proofKicker ?? ""
        }
        Item {
            width: 1
            height: 12
        }
        Item {
            id: row

            width: column.width
            height: Math.max(ring.implicitHeight, stats.implicitHeight)

            PgaV3RadialPhaseScore {
                id: ring

                objectName: "phase-proof-score"
                y: (row.height - ring.implicitHeight) / 2
                score: root.take.score ?? 0
                size: 112
            }
            Column {
                id: stats

                objectName: "phase-proof-stats"
                x: ring.implicitWidth + 20
                y: (row.height - stats.implicitHeight) / 2
                width: Math.max(0, row.width - stats.x)
                spacing: root.strength && root.concern ? 10 : 0

                PgaV3ProofStat {
                    objectName: "phase-proof-strength"
                    visible: root.strength !== null
                    width: stats.width
                    kicker: "STRENGTH"
                    name: root.strength ? root.strength.label : ""
                    value: root.strength ? root.strength.value : ""
                    positive: true
                }
                PgaV3ProofStat {
                    objectName: "phase-proof-concern"
                    visible: root.concern !== null
                    width: stats.width
                    kicker: "CONCERN"
                    name: root.concern ? root.concern.label : ""
                    value: root.concern ? root.concern.value : ""
                    positive: false
                }
            }
        }
        Item {
            visible: root.scoreLogic.length > 0
            width: 1
            height: 12
        }
        PgaV3InfoBox {
            objectName: "phase-proof-scoring"
            visible: root.scoreLogic.length > 0
            width: column.width
            body: root.scoreLogic
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The post-game badges and boxes side by side, in the cases whose look is
// a rule.
Rectangle {
    color: AppColors.background

    Column {
        x: 24
        y: 24
        spacing: 16

        Row {
            spacing: 12

            PgaV3ResultTag {
                objectName: "tag.loss"
                won: false
            }
            PgaV3ResultTag {
                objectName: "tag.win"
                won: true
                text: "WIN"
            }
            PgaV3Pill {
                objectName: "pill.radiant"
                label: "Radiant"
                variant: PgaV3PillVariant.Win
            }
            PgaV3Pill {
                objectName: "pill.dire"
                label: "Dire"
                variant: PgaV3PillVariant.Loss
            }
            PgaV3DeltaBadge {
                objectName: "delta.flat"
                text: "+0.0%"
                tone: PgaV3Tone.Flat
            }
            PgaV3DeltaBadge {
                objectName: "delta.long"
                text: "+12,345,678.9 over the benchmark of your rank"
                tone: PgaV3Tone.Up
            }
        }
        PgaVerdictRow {
            objectName: "verdict.bare"
            width: 420
            kind: PgaVerdictKind.Good
            text: "Stacked the jungle twice before ten minutes."
        }
        PgaVerdictRow {
            objectName: "verdict.tagOnly"
            width: 420
            kind: PgaVerdictKind.Fix
            tag: "laning"
            text: "Died twice to the same gank path."
        }
        PgaVerdictRow {
            objectName: "verdict.full"
            width: 420
            kind: PgaVerdictKind.Good
            label: "What worked"
            tag: "laning"
            text: "Kept the wave near your tower."
        }
        PgaV3InfoBox {
            width: 420
            body: "Your net worth against players of your rank on the same hero."
        }
        PgaV3Card {
            width: 420
            height: 80

            PgaV3Label {
                width: 200
                text: "Key items"
            }
        }
        Row {
            height: 40
            spacing: 8

            PgaV3Label {
                text: "Left"
            }
            PgaV3Divider {}
            PgaV3Label {
                text: "Right"
            }
        }
    }
}

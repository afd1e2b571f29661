pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The match's coaching score out of 10 with how it is scored, then the
// comparison bars against the rank's benchmark.
Rectangle {
    id: root

    property string scoreText: "0.00"
    property string scoreLogic
    property string title
    // The bars' view data, one map each.
    property var bars: []

    implicitHeight: content.implicitHeight + 40
    color: AppColors.card
    radius: 2
    border.width: 1
    border.color: AppColors.hairline
    clip: true

    Column {
        id: content

        x: 22
        y: 20
        width: Math.max(0, root.width - 44)

        PgaV3Label {
            width: parent.width
            text: "Quorvalis Score"
        }
        Item {
            width: 1
            height: 4
        }
        Item {
            id: scoreRow

            width: parent.width
            height: Math.max(figure.implicitHeight, info.visible ? info.implicitHeight : 0)

            Row {
                id: figure

                // Drawn with tabular figures at their own width.
                TabularText {
                    id: scoreValue

                    objectName: "pga-score-value"
                    text: root.scoreText
                    textStyle: PgaV3TextStyles.numberXl()
                }
                StyledText {
                    objectName: "pga-score-suffix"
                    anchors.bottom: scoreValue.bottom
                    anchors.bottomMargin: 4
                    text: "  /10"
                    textStyle: PgaV3TextStyles.number(AppColors.textMuted, 14)
                }
            }
            PgaV3InfoBox {
                id: info

                objectName: "pga-score-info"
                visible: root.scoreLogic.length > 0
                x: figure.implicitWidth + 14
                width: Math.max(0, scoreRow.width - x)
                body: root.scoreLogic
            }
        }
        Item {
            width: 1
            height: 12
        }
        PgaV3Label {
            objectName: "pga-bench-title"
            width: parent.width
            text: root.title
        }
        Item {
            width: 1
            height: 8
        }
        Column {
            objectName: "pga-bench-bars"
            width: parent.width
            spacing: 8

            Repeater {
                model: root.bars

                PgaV3BenchmarkBar {
                    required property var modelData
                    required property int index

                    objectName: "pga-bench-bar-" + index
                    width: parent.width
                    label: modelData.label
                    benchCaption: modelData.benchCaption
                    valueText: modelData.valueText
                    deltaText: modelData.deltaText
                    tone: modelData.tone
                    fill: modelData.fill
                    tooltip: modelData.tooltip
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A panel's headline: the label and verdict at the left, the figures in runs
// aligned to the end, and only a left edge in the tone's colour.
Item {
    id: root

    required property var modelData

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: Math.max(head.implicitHeight, diffs.implicitHeight) + 8

    Rectangle {
        objectName: "carry-verdict-edge"
        width: 2
        height: root.height
        color: PhasePalette.color(root.modelData.edgeColor)
    }

    Column {
        id: head

        objectName: "carry-verdict-head"
        x: 14
        y: 4
        width: Math.min(Math.max(label.implicitWidth, verdictText.implicitWidth), (root.width - 14) / 2)
        spacing: 6

        CarryCaption {
            id: label

            width: parent.width
            text: root.modelData.label
        }
        StyledText {
            id: verdictText

            objectName: "carry-verdict-text"
            width: parent.width
            text: root.modelData.verdict
            textStyle: PgaV3TextStyles.numberLg(PhasePalette.color("primary"))
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    CarryEndWrap {
        id: diffs

        objectName: "carry-verdict-diffs"
        x: head.x + head.width + 22
        y: 4
        width: Math.max(0, root.width - x)

        Repeater {
            objectName: "carry-wrap-repeater"
            model: root.modelData.diffs

            Column {
                id: diffCell

                required property var modelData
                required property int index

                objectName: "carry-diff-" + diffCell.index
                spacing: 2
                onImplicitWidthChanged: diffs.relayout()
                onImplicitHeightChanged: diffs.relayout()

                CarryCaption {
                    text: diffCell.modelData.label
                    wrapMode: Text.NoWrap
                }
                CarryFigure {
                    objectName: "carry-diff-figure"
                    text: diffCell.modelData.figure
                    colorRole: diffCell.modelData.color
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One stat behind a phase's verdict: a green edge for a strength, a red one
// for a concern, the kicker and stat name over the value in the edge's tone.
Item {
    id: root

    property string kicker
    property string name
    property string value
    property bool positive: true
    readonly property color tone: root.positive ? AppColors.positive : AppColors.negative

    implicitWidth: 14 + Math.max(heading.implicitWidth, figure.implicitWidth)
    implicitHeight: column.implicitHeight + 4

    Rectangle {
        objectName: "pga-proof-edge"
        width: 2
        height: root.height
        radius: 2
        color: root.tone
    }
    Column {
        id: column

        x: 14
        y: 2
        width: Math.max(0, root.width - 14)
        spacing: 4

        Flow {
            id: heading

            width: column.width
            spacing: 10

            StyledText {
                objectName: "pga-proof-kicker"
                text: root.kicker.toUpperCase()
                textStyle: PgaV3BadgeLook.verdictHeading(PgaV3TextStyles.label().color)
            }
            StyledText {
                objectName: "pga-proof-name"
                width: Math.min(implicitWidth, heading.width)
                text: root.name.toUpperCase()
                textStyle: PgaV3BadgeLook.verdictHeading(AppColors.textMuted)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        StyledText {
            id: figure

            objectName: "pga-proof-value"
            width: column.width
            text: root.value
            textStyle: PgaV3TextStyles.numberLg(root.tone)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One verdict: a coloured edge of the kind's colour, an optional heading of
// label and tag, and the text, which wraps. The edge spans both.
Item {
    id: root

    property int kind: PgaVerdictKind.Good
    property string text
    property string label
    property string tag
    readonly property bool hasHeading: root.label.length > 0 || root.tag.length > 0

    implicitWidth: 14 + Math.max(heading.implicitWidth, body.implicitWidth)
    implicitHeight: column.implicitHeight

    Rectangle {
        objectName: "pgaVerdictRow.edge"
        width: 2
        height: root.height
        radius: 2
        color: PgaV3BadgeLook.kindColour(root.kind)
    }
    Column {
        id: column

        x: 14
        width: Math.max(0, root.width - 14)
        spacing: 4

        Row {
            id: heading

            objectName: "pgaVerdictRow.heading"
            visible: root.hasHeading

            StyledText {
                visible: root.label.length > 0
                text: root.label.toUpperCase()
                textStyle: PgaV3BadgeLook.verdictHeading(AppColors.textBody)
            }
            StyledText {
                objectName: "pgaVerdictRow.tag"
                visible: root.tag.length > 0
                text: PgaV3BadgeLook.verdictTag(root.label, root.tag)
                textStyle: PgaV3BadgeLook.verdictHeading(AppColors.textMuted)
            }
        }
        StyledText {
            id: body

            objectName: "pgaVerdictRow.text"
            width: column.width
            wrapMode: Text.Wrap
            text: root.text
            textStyle: PgaV3BadgeLook.verdictText()
        }
    }
}

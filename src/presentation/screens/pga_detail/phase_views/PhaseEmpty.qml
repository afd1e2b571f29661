import QtQuick
import Quorvalis.Ui

// The panel of a phase without data. Its own 14-px margin below stands in for
// the gap that follows a filled panel.
Item {
    id: root

    property string kicker
    property string line
    readonly property real padding: 18

    implicitHeight: box.height + 14

    Rectangle {
        id: box
        objectName: "phase-empty-box"
        width: root.width
        height: column.implicitHeight + 2 * root.padding
        color: AppColors.surface
        border.color: AppColors.hairline
        border.width: 1
        radius: 2

        Column {
            id: column
            x: root.padding
            y: root.padding
            width: root.width - 2 * root.padding
            spacing: 6

            StyledText {
                objectName: "phase-empty-kicker"
                width: parent.width
                text: root.kicker
                textStyle: PgaV3TextStyles.label()
                elide: Text.ElideRight
            }
            StyledText {
                objectName: "phase-empty-line"
                width: parent.width
                text: root.line
                textStyle: PgaV3TextStyles.body()
                wrapMode: Text.Wrap
            }
        }
    }
}

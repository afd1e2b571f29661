pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Difference bars against the enemy mid, boxed under one heading.
Rectangle {
    id: root

    required property var modelData
    readonly property int padding: 12

    objectName: root.modelData.key ? root.modelData.key : "mid-vs"
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: column.implicitHeight + 2 * root.padding
    color: PhasePalette.color("cardFill")
    border.width: 1
    border.color: PhasePalette.color("hairline")
    radius: 2

    Column {
        id: column

        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 10

        Item {
            width: column.width
            height: Math.max(title.implicitHeight, caption.implicitHeight)

            StyledText {
                id: title
                width: Math.min(implicitWidth, parent.width - caption.implicitWidth - 12)
                text: root.modelData.title
                elide: Text.ElideRight
                textStyle: PgaV3TextStyles.label()
                forcedColor: PhasePalette.color("body")
            }
            StyledText {
                id: caption
                anchors.right: parent.right
                anchors.baseline: title.baseline
                width: Math.min(implicitWidth, parent.width)
                text: root.modelData.caption
                elide: Text.ElideRight
                textStyle: PgaV3TextStyles.label()
                forcedColor: PhasePalette.color("body")
            }
        }
        Column {
            width: column.width
            spacing: 8

            Repeater {
                model: root.modelData.rows
                delegate: MidDiffRow {
                    required property var modelData
                    required property int index
                    objectName: "mid-vs-row-" + index
                    width: column.width
                    bar: modelData
                }
            }
        }
    }
}

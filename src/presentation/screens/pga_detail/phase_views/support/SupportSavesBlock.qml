pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The saves a soft support landed on allies, and the save items bought as a
// wrapping run of tags filling the rest of the row.
Item {
    id: root

    required property var modelData
    readonly property var tags: root.modelData.tags || []
    readonly property real pad: 12

    objectName: root.modelData.key
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: Math.ceil(landed.y + Math.max(landed.implicitHeight, purchases.implicitHeight) + root.pad)

    Rectangle {
        anchors.fill: parent
        color: PhasePalette.color("cardFill")
        radius: 2
        border.width: 1
        border.color: PhasePalette.color("hairline")
    }
    StyledText {
        id: heading

        x: root.pad
        y: root.pad
        width: root.width - 2 * root.pad
        elide: Text.ElideRight
        text: root.modelData.title
        textStyle: PgaV3TextStyles.label()
        forcedColor: PhasePalette.color("body")
    }
    Column {
        id: landed

        x: root.pad
        y: heading.y + heading.height + 10
        spacing: 2

        StyledText {
            objectName: "support-saves-count"
            text: root.modelData.saves
            textStyle: PgaV3TextStyles.numberLg(PhasePalette.color(root.modelData.savesColor))
        }
        StyledText {
            text: root.modelData.caption
            textStyle: PgaV3TextStyles.label()
            forcedColor: PhasePalette.color("body")
        }
    }
    Item {
        id: purchases

        x: landed.x + landed.width + 16
        y: landed.y
        width: Math.max(0, root.width - x - root.pad)
        implicitHeight: root.tags.length > 0 ? flow.implicitHeight : emptyLine.implicitHeight

        Flow {
            id: flow

            width: parent.width
            spacing: 6
            visible: root.tags.length > 0

            Repeater {
                model: root.tags

                delegate: Item {
                    id: tag

                    required property int index
                    required property string modelData

                    objectName: "support-saves-tag-" + tag.index
                    width: Math.min(Math.ceil(tagText.implicitWidth) + 12, flow.width)
                    height: Math.ceil(tagText.implicitHeight) + 6

                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        radius: 2
                        border.width: 1
                        border.color: PhasePalette.color("outline")
                    }
                    StyledText {
                        id: tagText

                        x: 6
                        y: 3
                        width: tag.width - 12
                        elide: Text.ElideRight
                        text: tag.modelData
                        textStyle: PgaV3TextStyles.pill(PhasePalette.color("body"))
                    }
                }
            }
        }
        StyledText {
            id: emptyLine

            objectName: "support-saves-empty"
            width: parent.width
            visible: root.tags.length === 0
            wrapMode: Text.Wrap
            text: root.modelData.emptyLine
            textStyle: PgaV3TextStyles.body()
        }
    }
}

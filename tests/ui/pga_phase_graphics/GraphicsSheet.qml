import QtQuick
import Quorvalis.Ui

// Phase blocks drawn one under the other through the leaf dispatch, in a
// scrolling area 40 px below the window's top. Each entry of `blocks` is
// {"block": <block>, "width": <px, or 0 for the column's width>}.
Rectangle {
    id: sheet

    property var blocks: []
    property real innerWidth: 600
    property real scroll: 0

    color: AppColors.background

    Flickable {
        id: area

        objectName: "sheet-scroll"
        anchors.fill: parent
        anchors.topMargin: 40
        contentY: sheet.scroll
        contentHeight: column.implicitHeight + 48
        clip: true

        Column {
            id: column

            x: 24
            y: 24
            width: sheet.innerWidth
            spacing: 20

            Repeater {
                model: sheet.blocks

                delegate: PhaseLeafBlock {
                    required property var modelData
                    required property int index

                    objectName: "leaf-" + index
                    width: modelData.width > 0 ? modelData.width : column.width
                    block: modelData.block
                }
            }
        }
    }
}

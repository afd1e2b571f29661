import QtQuick
import Quorvalis.Ui

// Leaf blocks one below the other on the page background, as wide as a
// phase panel's content at the chosen inner width.
Rectangle {
    id: sheet

    property var blocks: []
    property real innerWidth: 1000

    color: AppColors.background

    Column {
        x: 24
        y: 24
        width: sheet.innerWidth
        spacing: 12

        Repeater {
            model: sheet.blocks

            delegate: PhaseLeafBlock {
                required property var modelData
                required property int index

                objectName: "leaf-" + index
                width: parent.width
                height: implicitHeight
                block: modelData
            }
        }
    }
}

import QtQuick
import Quorvalis.Ui

// A titled block inside a panel: the heading (and the legend at the right
// when there is one) over the body. With a legend the two are centred on one
// another and the legend gives up its width first; without, the heading sits
// on the text baseline like the rest of the row.
Rectangle {
    id: root

    property string title
    // A sub-block's children: its body, then its legend when it has one.
    property var bodyBlock: ({})
    property var legendBlock: null
    readonly property bool hasLegend: legendBlock !== null && legendBlock !== undefined
    readonly property real padding: 14

    implicitHeight: column.implicitHeight + 2 * padding
    color: AppColors.card
    border.color: AppColors.hairline
    border.width: 1
    radius: 2

    Column {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 10

        Item {
            id: headerRow
            objectName: "phase-sub-header-row"
            width: parent.width
            implicitHeight: Math.max(heading.implicitHeight, legend.implicitHeight)

            PhaseSubHeader {
                id: heading
                objectName: "phase-sub-heading"
                anchors.verticalCenter: root.hasLegend ? parent.verticalCenter : undefined
                width: Math.min(implicitWidth, headerRow.width)
                heading: root.title
            }
            PhaseLeafBlock {
                id: legend
                objectName: "phase-sub-legend"
                visible: root.hasLegend
                block: root.hasLegend ? root.legendBlock : ({})
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                // Shrinks to what the heading leaves, 12 px away from it.
                width: root.hasLegend ? Math.max(0, Math.min(implicitWidth, headerRow.width - heading.implicitWidth - 12))
                                      : 0
                height: root.hasLegend ? implicitHeight : 0
            }
        }
        PhaseLeafBlock {
            objectName: "phase-sub-body"
            width: parent.width
            block: root.bodyBlock
        }
    }
}

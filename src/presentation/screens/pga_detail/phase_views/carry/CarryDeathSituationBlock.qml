pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Deaths in teamfights against deaths caught out, the latter outlined in red.
Item {
    id: root

    required property var modelData
    readonly property real segmentWidth: Math.max(0, (root.width - 10) / 2)

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: header.implicitHeight + 8 + segments.height

    CarrySubHeader {
        id: header

        width: root.width
        text: root.modelData.title
    }

    Item {
        id: segments

        y: header.implicitHeight + 8
        width: root.width
        height: tallest.height

        CarryTallest {
            id: tallest

            repeater: cells
        }

        Repeater {
            id: cells

            model: root.modelData.segments

            Rectangle {
                id: segment

                required property var modelData
                required property int index

                objectName: segment.modelData.alert ? "carry-death-caught-out" : "carry-death-in-teamfights"
                x: segment.index * (root.segmentWidth + 10)
                width: root.segmentWidth
                height: segments.height
                implicitHeight: content.implicitHeight + 20
                radius: 2
                color: PhasePalette.color("cardFill")
                border.width: 1
                border.color: PhasePalette.color(segment.modelData.borderColor)

                Column {
                    id: content

                    x: 12
                    y: 10
                    width: segment.width - 24
                    spacing: 2

                    CarryFigure {
                        objectName: "carry-death-count"
                        width: parent.width
                        text: segment.modelData.value
                        colorRole: segment.modelData.valueColor
                    }
                    CarryCaption {
                        width: parent.width
                        text: segment.modelData.label
                    }
                }
            }
        }
    }
}

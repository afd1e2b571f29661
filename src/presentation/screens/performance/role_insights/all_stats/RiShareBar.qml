pragma ComponentBehavior: Bound
import QtQuick

// Good, neutral and bad shares of a stat's games side by side, 6 px high.
Item {
    id: root

    // RiAllStats.dock().bar: fraction, color.
    property var segments: []

    implicitHeight: 6

    Row {
        objectName: "ri-share-row"
        width: root.width
        height: root.height

        Repeater {
            model: root.segments

            Rectangle {
                id: segment

                required property var modelData
                required property int index
                readonly property bool first: segment.index === 0
                readonly property bool last: segment.index === root.segments.length - 1

                objectName: "ri-share-segment"
                width: root.width * segment.modelData.fraction
                height: root.height
                radius: 2
                color: segment.modelData.color

                // Only the bar's own ends are rounded.
                Rectangle {
                    visible: !segment.first
                    width: Math.min(2, segment.width)
                    height: segment.height
                    color: segment.color
                }
                Rectangle {
                    visible: !segment.last
                    x: segment.width - width
                    width: Math.min(2, segment.width)
                    height: segment.height
                    color: segment.color
                }
            }
        }
    }
}

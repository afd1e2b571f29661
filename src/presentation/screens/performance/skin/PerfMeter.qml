pragma ComponentBehavior: Bound
import QtQuick

// A thin bar filled from the left to `value` (clamped to 0..1), with an
// optional strip of tick marks under it.
Item {
    id: root

    property real value: 0
    property color color: "#3D8BFF"
    property real barHeight: 4
    // Fractions of the width, each clamped to 0..1.
    property var ticks: []
    readonly property real fraction: Number.isFinite(root.value) ? Math.max(0, Math.min(1, root.value)) : 0

    implicitHeight: root.barHeight + (root.ticks.length > 0 ? 2 : 0)

    Rectangle {
        objectName: "perfMeter.track"
        width: root.width
        height: root.barHeight
        radius: 2
        color: "#14FFFFFF"
    }
    Rectangle {
        objectName: "perfMeter.fill"
        width: root.width * root.fraction
        height: root.barHeight
        radius: 2
        color: root.color
        visible: root.fraction > 0
    }
    Repeater {
        model: root.ticks

        Rectangle {
            required property var modelData

            x: Math.max(0, Math.min(1, Number(modelData))) * (root.width - 1)
            y: root.barHeight
            width: 1
            height: 2
            color: "#7088A8"
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A small ring filled clockwise from the top to `value` (0..1) over a
// track of the same colour at 20 % opacity.
Shape {
    id: ring

    property real value: 0
    property color color: "white"
    property real stroke: 2

    readonly property real _radius: (Math.min(ring.width, ring.height) - ring.stroke) / 2

    implicitWidth: 14
    implicitHeight: 14
    antialiasing: true
    // Smooth edges through multisampling where the scene graph has it.
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4

    ShapePath {
        fillColor: "transparent"
        strokeColor: Qt.rgba(ring.color.r, ring.color.g, ring.color.b, 0.2)
        strokeWidth: ring.stroke
        PathAngleArc {
            centerX: ring.width / 2
            centerY: ring.height / 2
            radiusX: ring._radius
            radiusY: ring._radius
            startAngle: 0
            sweepAngle: 360
        }
    }
    ShapePath {
        fillColor: "transparent"
        strokeColor: ring.color
        strokeWidth: ring.stroke
        capStyle: ShapePath.FlatCap
        PathAngleArc {
            centerX: ring.width / 2
            centerY: ring.height / 2
            radiusX: ring._radius
            radiusY: ring._radius
            startAngle: -90
            sweepAngle: 360 * Math.max(0, Math.min(1, ring.value))
        }
    }
}

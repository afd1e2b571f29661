pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Quorvalis.Ui

// The product loader: the mark inside a turning accent arc, looping only
// while the application is in the foreground.
Item {
    id: root

    property real size: 140
    readonly property bool playing: loop.playing

    implicitWidth: root.size
    implicitHeight: root.size
    width: implicitWidth
    height: implicitHeight

    GatedLoop {
        id: loop

        period: 1200
    }
    Shape {
        anchors.fill: parent
        antialiasing: true
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        rotation: 360 * loop.progress

        ShapePath {
            strokeColor: AppColors.hairline
            strokeWidth: root.size * 0.04
            fillColor: "transparent"

            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: root.size * 0.42
                radiusY: root.size * 0.42
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: AppColors.accent
            strokeWidth: root.size * 0.04
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: root.size * 0.42
                radiusY: root.size * 0.42
                startAngle: -90
                sweepAngle: 100
            }
        }
    }
    QuorvalisMark {
        anchors.centerIn: parent
        size: root.size * 0.4
        color: AppColors.textPrimary
        glow: true
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Quorvalis.Ui

// A slowly turning gradient outline around its content (the light side of
// the outline goes round once per period), stopped in the background.
Item {
    id: root

    default property alias content: holder.data
    property real strokeWidth: 2
    property real radius: 2
    property int period: 4000
    readonly property bool rotating: gate.playing
    readonly property real angle: 2 * Math.PI * gate.progress
    readonly property real reach: Math.max(root.width, root.height) / 2

    GatedLoop {
        id: gate

        period: root.period
    }

    Shape {
        anchors.fill: parent
        antialiasing: true
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4

        ShapePath {
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            fillGradient: LinearGradient {
                x1: root.width / 2 + Math.cos(root.angle) * root.reach
                y1: root.height / 2 + Math.sin(root.angle) * root.reach
                x2: root.width / 2 - Math.cos(root.angle) * root.reach
                y2: root.height / 2 - Math.sin(root.angle) * root.reach

                GradientStop {
                    position: 0
                    color: "#315996"
                }
                GradientStop {
                    position: 1
                    color: "#96B5FA"
                }
            }

            PathSvg {
                path: "M " + root.radius + " 0 H " + (root.width - root.radius) + " Q " + root.width + " 0 "
                      + root.width + " " + root.radius + " V " + (root.height - root.radius) + " Q " + root.width
                      + " " + root.height + " " + (root.width - root.radius) + " " + root.height + " H "
                      + root.radius + " Q 0 " + root.height + " 0 " + (root.height - root.radius) + " V "
                      + root.radius + " Q 0 0 " + root.radius + " 0 Z M " + root.strokeWidth + " "
                      + root.strokeWidth + " H " + (root.width - root.strokeWidth) + " V "
                      + (root.height - root.strokeWidth) + " H " + root.strokeWidth + " Z"
            }
        }
    }
    Item {
        id: holder

        anchors.fill: parent
        anchors.margins: 2
    }
}

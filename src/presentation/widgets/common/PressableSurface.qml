pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The one interaction look: wraps a control and follows the state set that
// somebody else keeps (a button's, or PressableTap's own). From back to
// front: rest glow, hover glow, the control, the white wash, the focus ring;
// the whole stack lifts, scales and presses about its centre.
Item {
    id: root

    default property alias content: body.data
    property PressableStates states: null
    property color glowColor: "transparent"
    // Outline: the cut-corner shape when hasShape, else a rounded rectangle.
    property bool hasShape: false
    property real cutWidth: 6
    property real cutHeight: 11
    property real borderRadius: 0
    // Shadows {color, offsetX, offsetY, blurRadius, spread} shown at rest.
    property var restGlow: []
    property real lift: 0
    readonly property PressableController controller: controller

    // The content's own sizes, not its laid-out box: content fills the
    // body, which fills the surface, so the box would follow the surface's
    // size back into it (a binding loop, and an anchor loop on the stack).
    implicitWidth: root.contentImplicit(true)
    implicitHeight: root.contentImplicit(false)

    function contentImplicit(horizontal: bool): real {
        let size = 0;
        for (let i = 0; i < body.children.length; ++i) {
            const child = body.children[i];
            size = Math.max(size, horizontal ? child.implicitWidth : child.implicitHeight);
        }
        return size;
    }

    PressableController {
        id: controller

        states: root.states
        enabled: root.enabled
        lift: root.lift
        reduced: MotionEnvironment.reduced
    }

    Item {
        id: stack

        anchors.fill: parent
        // Nothing moves in the background: changes jump to their end.
        readonly property bool fades: root.LifecycleTickerMode.ticking && MotionEnvironment.foreground

        transform: [
            Scale {
                origin.x: stack.width / 2
                origin.y: stack.height / 2
                xScale: controller.scale
                yScale: controller.scale

                Behavior on xScale {
                    enabled: stack.fades && !controller.reduced
                    NumberAnimation {
                        duration: controller.transformDuration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: controller.transformBezier
                    }
                }
                Behavior on yScale {
                    enabled: stack.fades && !controller.reduced
                    NumberAnimation {
                        duration: controller.transformDuration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: controller.transformBezier
                    }
                }
            },
            Translate {
                y: controller.translateY

                Behavior on y {
                    enabled: stack.fades && !controller.reduced
                    NumberAnimation {
                        duration: controller.transformDuration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: controller.transformBezier
                    }
                }
            }
        ]

        PressableRestGlowPainter {
            objectName: "pressable-rest-glow"
            anchors.fill: parent
            anchors.margins: -reach
            visible: root.enabled && root.restGlow.length > 0
            hasShape: root.hasShape
            cutWidth: root.cutWidth
            cutHeight: root.cutHeight
            borderRadius: root.borderRadius
            shadows: root.restGlow
        }

        PressableHoverGlowPainter {
            id: hoverGlow

            objectName: "pressable-hover-glow"
            anchors.fill: parent
            anchors.margins: -reach
            // The intensity is the opacity, so the fade never repaints.
            opacity: controller.active ? 1 : 0
            visible: opacity > 0 && color.a > 0
            hasShape: root.hasShape
            cutWidth: root.cutWidth
            cutHeight: root.cutHeight
            borderRadius: root.borderRadius
            color: Qt.rgba(root.glowColor.r, root.glowColor.g, root.glowColor.b,
                           root.glowColor.a > 0 ? 0.25 : 0)

            Behavior on opacity {
                enabled: stack.fades
                NumberAnimation {
                    duration: AppTheme.stateAnimationMs
                    easing.type: Easing.OutCubic
                }
            }
        }

        Item {
            id: body

            objectName: "pressable-body"
            anchors.fill: parent
        }

        Item {
            id: wash

            objectName: "pressable-wash"
            anchors.fill: parent
            opacity: controller.active ? 1 : 0
            visible: opacity > 0

            Behavior on opacity {
                enabled: stack.fades
                NumberAnimation {
                    duration: AppTheme.stateAnimationMs
                    easing.type: Easing.OutCubic
                }
            }

            CutShape {
                anchors.fill: parent
                visible: root.hasShape
                cutWidth: root.cutWidth
                cutHeight: root.cutHeight
                fillColor: Qt.rgba(1, 1, 1, 0.06)
            }
            Rectangle {
                anchors.fill: parent
                visible: !root.hasShape
                radius: root.borderRadius
                color: Qt.rgba(1, 1, 1, 0.06)
            }
        }

        PressableFocusRingPainter {
            objectName: "pressable-focus-ring"
            anchors.fill: parent
            anchors.margins: -reach
            visible: controller.focusRing
            hasShape: root.hasShape
            cutWidth: root.cutWidth
            cutHeight: root.cutHeight
            borderRadius: root.borderRadius
        }
    }
}

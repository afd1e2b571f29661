pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The theme's switch: accent thumb and selected track when on.
T.Switch {
    id: control

    readonly property var look: AppTheme.switchLook(control.checked, control.enabled)

    implicitWidth: indicator.implicitWidth + leftPadding + rightPadding
    implicitHeight: indicator.implicitHeight + topPadding + bottomPadding

    indicator: Rectangle {
        implicitWidth: AppDimensions.space2xl + AppDimensions.spaceLg
        implicitHeight: AppDimensions.heightXl
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.look.track
        border.color: control.look.trackOutline
        border.width: 1

        Behavior on color {
            enabled: MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
            ColorAnimation {
                duration: AppTheme.stateAnimationMs
            }
        }

        Rectangle {
            width: parent.height - 2 * AppDimensions.spaceXs
            height: width
            radius: width / 2
            y: AppDimensions.spaceXs
            x: control.checked ? parent.width - width - AppDimensions.spaceXs : AppDimensions.spaceXs
            color: control.look.thumb

            Behavior on color {
                enabled: MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
                ColorAnimation {
                    duration: AppTheme.stateAnimationMs
                }
            }

            Behavior on x {
                enabled: MotionEnvironment.animate
                NumberAnimation {
                    duration: AppTheme.stateAnimationMs
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: MotionCurves.enter
                }
            }
        }
    }
}

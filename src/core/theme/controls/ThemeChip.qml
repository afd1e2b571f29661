pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The theme's chip: a checkable label in the theme cut.
T.Button {
    id: control

    readonly property var look: AppTheme.chipLook(control.checked, control.enabled)

    checkable: true
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    horizontalPadding: AppDimensions.paddingMd
    verticalPadding: AppDimensions.paddingHeightSm

    contentItem: StyledText {
        text: control.text
        textStyle: AppTheme.chipLabel
        color: control.look.label

        Behavior on color {
            enabled: MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
            ColorAnimation {
                duration: AppTheme.stateAnimationMs
            }
        }
        horizontalAlignment: Text.AlignHCenter
    }

    background: CutShape {
        cutWidth: CutShapeBorder.themeCut.width
        cutHeight: CutShapeBorder.themeCut.height
        fillColor: control.look.fill
        strokeColor: control.look.borderColor
        strokeWidth: 1

        Behavior on fillColor {
            enabled: MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
            ColorAnimation {
                duration: AppTheme.stateAnimationMs
            }
        }

        Behavior on strokeColor {
            enabled: MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
            ColorAnimation {
                duration: AppTheme.stateAnimationMs
            }
        }
    }
}

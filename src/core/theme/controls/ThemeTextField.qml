pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The theme's text input: cut-corner border drawn whole at half its width
// inside the edge, with a label that always floats above the text.
T.TextField {
    id: control

    property string label: ""
    property bool error: false
    readonly property var look: AppTheme.inputLook(control.activeFocus, control.error, control.enabled)

    implicitWidth: AppDimensions.emptyStateDescriptionWidth
    implicitHeight: contentHeight + topPadding + bottomPadding
    padding: AppDimensions.paddingMd
    topPadding: AppDimensions.paddingMd + floating.height
    font: AppTheme.bodyText.font
    color: AppColors.textPrimary
    placeholderTextColor: AppColors.textMuted
    selectionColor: AppColors.accent
    selectedTextColor: AppColors.onAccent

    StyledText {
        id: floating

        x: control.leftPadding
        y: AppDimensions.heightSm
        text: control.label
        textStyle: AppTheme.inputLabel
        color: control.look.label

        Behavior on color {
            enabled: MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
            ColorAnimation {
                duration: AppTheme.stateAnimationMs
            }
        }
    }

    background: CutShape {
        cutWidth: CutShapeBorder.themeCut.width
        cutHeight: CutShapeBorder.themeCut.height
        fillColor: control.look.fill
        strokeColor: control.look.border
        strokeWidth: 1
        inputBorder: true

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

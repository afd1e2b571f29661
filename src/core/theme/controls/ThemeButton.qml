pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The theme's stock button (filled, elevated, outlined, text or icon): the
// look of each state comes from AppTheme.buttonLook.
T.Button {
    id: control

    property int variant: AppTheme.Filled
    property textStyle textStyle: AppTextStyles.button
    readonly property var look: AppTheme.buttonLook(control.variant, control.hovered, control.down,
                                                   control.visualFocus, control.enabled)

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    horizontalPadding: AppDimensions.paddingLg
    verticalPadding: AppDimensions.paddingHeightSm

    contentItem: StyledText {
        text: control.text
        textStyle: control.textStyle
        inheritedColor: control.look.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
    }

    background: Item {
        implicitWidth: AppDimensions.buttonHeightLg
        implicitHeight: AppDimensions.inputHeightSm

        CutShape {
            anchors.fill: parent
            cutWidth: control.look.cutWidth
            cutHeight: control.look.cutHeight
            fillColor: control.look.background
            strokeColor: control.look.borderColor
            strokeWidth: control.look.borderWidth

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
        CutShape {
            objectName: "themeButton.overlay"
            anchors.fill: parent
            cutWidth: control.look.cutWidth
            cutHeight: control.look.cutHeight
            fillColor: control.look.overlay

            Behavior on fillColor {
                enabled: MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
                ColorAnimation {
                    duration: AppTheme.stateAnimationMs
                }
            }
        }
    }

    HoverHandler {
        cursorShape: control.look.cursor
    }
}

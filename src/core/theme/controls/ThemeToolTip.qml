pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The theme's tooltip: raised fill, outline border, small body text; shown
// after a short hover, kept for eight seconds, and hidden a moment after
// the pointer leaves.
T.ToolTip {
    id: control

    delay: AppTheme.tooltipShowDelayMs
    timeout: AppTheme.tooltipKeepMs
    horizontalPadding: AppDimensions.paddingMd
    verticalPadding: AppDimensions.paddingHeightSm
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: StyledText {
        text: control.text
        textStyle: AppTheme.tooltipText
        wrapMode: Text.WordWrap
    }

    // Hiding waits out the exit: the tooltip stays on screen for the hide
    // delay after it is asked to close.
    exit: Transition {
        PauseAnimation {
            duration: AppTheme.tooltipHideDelayMs
        }
    }

    background: Rectangle {
        color: AppColors.raised
        border.color: AppColors.outline
        border.width: 1
        radius: AppTheme.surfaceRadius
    }
}

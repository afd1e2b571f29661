pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The theme's tooltip: raised fill, outline border, small body text; shown
// after a short hover and kept for eight seconds.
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
        textStyle: AppTextStyles.small
        wrapMode: Text.WordWrap
    }

    background: Rectangle {
        color: AppColors.raised
        border.color: AppColors.outline
        border.width: 1
        radius: AppTheme.surfaceRadius
    }
}

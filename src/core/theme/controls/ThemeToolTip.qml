pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The theme's tooltip: raised fill, outline border, small body text; shown
// after a short hover, kept for eight seconds, and hidden a moment after
// the pointer leaves. It opens inside the window, on its anchor's side that
// has room, shifted back at the window's edges.
T.ToolTip {
    id: control

    property int side: PopupPlacement.Above
    property int align: PopupPlacement.Centre
    property real gap: 4
    // Taken again each time it opens, so the anchor's place then counts.
    readonly property point placement: control.visible && control.parent
        ? PopupPlacement.offsetFor(control.parent, control.width, control.height, control.side, control.align, control.gap)
        : Qt.point(0, 0)

    x: control.placement.x
    y: control.placement.y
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

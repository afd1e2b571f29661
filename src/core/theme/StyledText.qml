pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A Text in one of the theme's styles. A style without a colour of its own
// takes inheritedColor (the foreground of the control holding it).
Text {
    id: root

    property textStyle textStyle: DsType.body
    property color inheritedColor: AppColors.textPrimary

    font: root.textStyle.font
    color: root.textStyle.hasColor ? root.textStyle.color : root.inheritedColor
    lineHeightMode: root.textStyle.hasLineHeight ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: root.textStyle.hasLineHeight ? root.textStyle.lineHeightPixels : 1.0
}

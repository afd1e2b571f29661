pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A Text in one of the theme's styles. A style without a colour of its own
// takes inheritedColor (the foreground of the control holding it). A style
// with tabular figures is drawn by TabularText over the same box (Qt Quick
// has no font-feature switch here), so its digits line up. Its digits are
// wider than the font's own, so the box grows by the difference: a figure
// sized or shrunk to its text is never cut short. TabularText draws one
// line, so a text of several lines, or a wrapping one whose tabular line is
// wider than its box, is drawn by Text itself: one line drawn over a box
// that wraps would be cut at its right edge.
Text {
    id: root

    property textStyle textStyle: DsType.body
    property color inheritedColor: AppColors.textPrimary
    // Replaces the style's own colour when set (a button's label colour).
    property var forcedColor: undefined
    // A one-line text in a tabular style: TabularText is laid out for it,
    // and draws it when the line fits.
    readonly property bool tabularLine: root.textStyle.tabular && root.text.indexOf("\n") < 0
    readonly property bool tabular: root.tabularLine
                                    && (root.wrapMode === Text.NoWrap || tabularText.implicitWidth <= root.width)
    readonly property color styleColor: root.forcedColor !== undefined ? root.forcedColor
                                        : root.textStyle.hasColor ? root.textStyle.color : root.inheritedColor

    font: root.textStyle.font
    color: root.tabular ? "transparent" : root.styleColor
    lineHeightMode: root.textStyle.hasLineHeight ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: root.textStyle.hasLineHeight ? root.textStyle.lineHeightPixels : 1.0
    rightPadding: root.tabular ? tabularText.extraWidth : 0

    TabularText {
        id: tabularText

        objectName: "styledText.tabular"
        visible: root.tabular
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        // Laid out for every tabular line: its width decides `tabular`.
        text: root.tabularLine ? root.text : ""
        textStyle: root.textStyle
        inheritedColor: root.styleColor
        horizontalAlignment: root.horizontalAlignment === Text.AlignHCenter ? Qt.AlignHCenter
                             : root.horizontalAlignment === Text.AlignRight ? Qt.AlignRight : Qt.AlignLeft
    }
}

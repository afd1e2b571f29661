pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A count of a side: a box tinted with its colour, the label in small
// monospaced capitals at one end and the count at the other.
Item {
    id: root

    property string label
    property int value: 0
    property color color: "white"
    property bool valueFirst: false
    // A neutral box (the matches chip) instead of a tint of the colour.
    property bool neutral: false
    property textStyle valueStyle: FactionWinrate.chipValue

    readonly property real inset: 12 * AppScale.widthFactor

    implicitHeight: 32 * AppScale.heightFactor

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: root.neutral ? FactionWinrate.neutralFill : Qt.rgba(root.color.r, root.color.g, root.color.b, 0.1)
        border.width: 1
        border.color: root.neutral ? FactionWinrate.neutralBorder
                                   : Qt.rgba(root.color.r, root.color.g, root.color.b, 0.28)
    }
    StyledText {
        objectName: "faction-chip-label"
        x: root.valueFirst ? root.width - root.inset - width : root.inset
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textStyle: FactionWinrate.chipLabel
        forcedColor: root.neutral ? undefined : root.color
        maximumLineCount: 1
    }
    StyledText {
        objectName: "faction-chip-value"
        x: root.valueFirst ? root.inset : root.width - root.inset - width
        anchors.verticalCenter: parent.verticalCenter
        text: root.value.toString()
        textStyle: root.valueStyle
        maximumLineCount: 1
    }
}

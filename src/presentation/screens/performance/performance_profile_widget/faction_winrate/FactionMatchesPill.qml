pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The card's total of matches in a neutral pill: the figure, then the word.
Item {
    id: root

    property int total: 0

    implicitWidth: count.implicitWidth + word.implicitWidth + 2 * (10 * AppScale.widthFactor)
    implicitHeight: Math.max(count.implicitHeight, word.implicitHeight) + 2 * (4 * AppScale.heightFactor)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: FactionWinrate.neutralFill
        border.width: 1
        border.color: FactionWinrate.neutralBorder
    }
    StyledText {
        id: count

        objectName: "faction-pill-total"
        x: 10 * AppScale.widthFactor
        anchors.verticalCenter: parent.verticalCenter
        text: root.total.toString()
        textStyle: FactionWinrate.matchesValue
    }
    StyledText {
        id: word

        objectName: "faction-pill-label"
        anchors.left: count.right
        anchors.baseline: count.baseline
        text: "  MATCHES"
        textStyle: FactionWinrate.chipLabel
    }
}

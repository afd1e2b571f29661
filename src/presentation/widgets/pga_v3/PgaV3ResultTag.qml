pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The win/loss tag: "W" or "L" unless a text is given, green for a win and
// red otherwise. Also used by the match history and the trend tooltip.
Item {
    id: root

    property bool won
    // Undefined or null: the tag's own letter.
    property var text: undefined
    readonly property color tone: PgaV3BadgeLook.resultColour(root.won)
    readonly property string shownText: PgaV3BadgeLook.resultText(root.won, root.text)

    implicitWidth: Math.max(22, caption.implicitWidth + 12)
    implicitHeight: caption.implicitHeight + 6

    Rectangle {
        objectName: "pgaResultTag.outline"
        anchors.fill: parent
        color: "transparent"
        radius: 2
        border.width: 1
        border.color: root.tone
    }
    StyledText {
        id: caption

        objectName: "pgaResultTag.text"
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        text: root.shownText
        textStyle: PgaV3BadgeLook.resultTag(root.tone)
    }
}

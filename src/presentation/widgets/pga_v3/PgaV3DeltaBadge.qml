pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A signed delta in its tone: outline and figures in the tone's colour on
// its faint fill, always on one line.
Item {
    id: root

    property string text
    property int tone: PgaV3Tone.Flat
    readonly property color toneColour: PgaV3BadgeLook.toneColour(root.tone)

    implicitWidth: figures.implicitWidth + 12
    implicitHeight: figures.implicitHeight + 2

    Rectangle {
        objectName: "pgaDeltaBadge.fill"
        anchors.fill: parent
        radius: 2
        color: PgaV3BadgeLook.deltaFill(root.tone)
        border.width: 1
        border.color: root.toneColour
    }
    StyledText {
        id: figures

        objectName: "pgaDeltaBadge.text"
        x: 6
        y: 1
        text: root.text
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        textStyle: PgaV3TextStyles.number(root.toneColour, 11)
    }
}

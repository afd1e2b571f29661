pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A phase's score on its ring: the figure in the ring's colour over "/ 10"
// in the middle, and the "PHASE SCORE" caption below.
Item {
    id: root

    property real score
    property real size: 112

    implicitWidth: root.size
    implicitHeight: root.size + 10 + caption.implicitHeight

    PgaV3RadialPhasePainter {
        id: ring

        objectName: "phase-score-ring"
        width: root.size
        height: root.size
        score: root.score
    }
    Column {
        anchors.centerIn: ring
        width: Math.max(0, ring.width - 2 * ring.strokeWidth)
        spacing: 4

        // A figure wider than the ring's middle is shrunk to fit it.
        StyledText {
            objectName: "phase-score-value"
            anchors.horizontalCenter: parent.horizontalCenter
            scale: implicitWidth > parent.width && implicitWidth > 0 ? parent.width / implicitWidth : 1
            text: ring.scoreText
            textStyle: PgaV3TextStyles.numberXl(ring.colour)
        }
        StyledText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "/ 10"
            textStyle: DsType.smallTabular
        }
    }
    PgaV3Label {
        id: caption

        objectName: "phase-score-caption"
        y: root.size + 10
        width: root.size
        text: "PHASE SCORE"
    }
}

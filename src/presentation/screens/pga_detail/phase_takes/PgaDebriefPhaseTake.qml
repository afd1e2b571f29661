pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One phase take as a block of the debrief's phase panel: the text side and
// the proof card side by side above an inner width of 1000 px (3 : 2, the
// card on the left and the text right-aligned for a mirrored take), stacked
// at 1000 and below. Consecutive blocks read as one panel: only the first
// rounds its top corners, only the last its bottom ones, and every block
// after the first opens with an inset divider.
Item {
    id: root

    // One entry of PgaDebriefPhaseTakes.takes, or null for no take.
    property var take: null
    property PgaDebriefPhaseTakes takes
    readonly property bool present: root.take !== null && root.take !== undefined
    readonly property bool isFirst: root.present && root.take.isFirst
    readonly property bool isLast: root.present && root.take.isLast
    readonly property real innerWidth: Math.max(0, root.width - 48)
    readonly property bool wide: root.takes !== null && root.takes.isWide(root.innerWidth)
    readonly property bool alignEnd: root.wide && root.present && root.take.mirrored
    readonly property real topPadding: root.isFirst ? 24 : 16
    readonly property real bottomPadding: root.isLast ? 24 : 16
    readonly property real textWidth: root.wide ? (root.innerWidth - 40) * 3 / 5 : root.innerWidth
    readonly property real proofWidth: root.wide ? (root.innerWidth - 40) * 2 / 5 : root.innerWidth

    implicitHeight: root.present ? root.topPadding + body.height + root.bottomPadding : 0

    Rectangle {
        objectName: "phase-take-fill"
        anchors.fill: parent
        visible: root.present
        color: AppColors.surface
        radius: 2

        // Square corners where the panel goes on.
        Rectangle {
            visible: !root.isFirst
            width: parent.width
            height: 2
            color: parent.color
        }
        Rectangle {
            visible: !root.isLast
            y: parent.height - 2
            width: parent.width
            height: 2
            color: parent.color
        }
        Rectangle {
            objectName: "phase-take-divider"
            visible: !root.isFirst
            x: 24
            width: root.innerWidth
            height: 1
            color: AppColors.hairline
        }
    }
    Item {
        id: body

        visible: root.present
        x: 24
        y: root.topPadding
        width: root.innerWidth
        height: root.wide ? Math.max(left.implicitHeight, proof.implicitHeight)
                          : left.implicitHeight + 24 + proof.implicitHeight

        Item {
            id: textSide

            objectName: "phase-take-text"
            x: root.alignEnd ? root.proofWidth + 40 : 0
            width: root.textWidth
            height: left.implicitHeight

            PgaDebriefPhaseLeft {
                id: left

                width: Math.min(640, textSide.width)
                x: root.alignEnd ? textSide.width - left.width : 0
                take: root.present ? root.take : ({})
            }
        }
        PgaDebriefPhaseProof {
            id: proof

            objectName: "phase-take-proof"
            x: root.wide && !root.alignEnd ? root.textWidth + 40 : 0
            y: root.wide ? 0 : left.implicitHeight + 24
            width: root.proofWidth
            take: root.present ? root.take : ({})
        }
    }
}

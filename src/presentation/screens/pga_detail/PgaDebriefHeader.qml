pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The debrief's opening: the coach's line, the headline and its evidence.
// The entrance plays the first time this match's header is shown in a run.
Column {
    id: root

    property string matchId
    property string headline
    property string evidence
    property string coachStatus
    // Decided once, when the header is made; a new headline keeps it.
    readonly property bool atRest: Entrance.seen("debrief.headline." + root.matchId)

    spacing: 0

    CoachLine {
        objectName: "debrief-coach-line"
        width: root.width
        status: root.coachStatus
    }
    Item {
        width: 1
        height: 12
    }
    Reveal {
        width: root.width
        height: headlineText.implicitHeight
        animate: !root.atRest

        StyledText {
            id: headlineText

            objectName: "debrief-headline"
            width: root.width
            text: root.headline
            textStyle: DsType.headline
            wrapMode: Text.Wrap
        }
    }
    Item {
        visible: root.evidence.length > 0
        width: 1
        height: 8
    }
    Reveal {
        visible: root.evidence.length > 0
        width: root.width
        height: evidenceText.implicitHeight
        delay: 60
        animate: !root.atRest

        StyledText {
            id: evidenceText

            objectName: "debrief-evidence"
            width: Math.min(720, root.width)
            text: root.evidence
            textStyle: DsType.body
            wrapMode: Text.Wrap
        }
    }
}

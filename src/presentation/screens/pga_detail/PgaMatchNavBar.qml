pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The strip above the analysis body: Prev match, the Debrief and Scorecard
// chips sharing the free width, Next match; a hairline under it while the
// body is scrolled.
Item {
    id: root

    property Flickable scrollTarget: null
    property string matchId
    property int activeIndex: 0
    property bool hasPrevious: false
    property bool hasNext: false
    property bool scorecardHighlight: false
    // The previously active index of this match, -1 for none: the chips'
    // sweep enters from the side of the chip that was selected.
    property int previousIndex: -1
    property string _shownMatch
    property int _shownIndex: 0
    readonly property bool scrolled: root.scrollTarget !== null && root.scrollTarget.contentY > 0

    signal tabChanged(int index)
    signal previousRequested
    signal nextRequested

    implicitHeight: 6 + 32 + 7

    onMatchIdChanged: {
        root.previousIndex = -1;
        root._shownMatch = root.matchId;
        root._shownIndex = root.activeIndex;
    }
    onActiveIndexChanged: {
        if (root._shownMatch === root.matchId && root._shownIndex !== root.activeIndex)
            root.previousIndex = root._shownIndex;
        root._shownMatch = root.matchId;
        root._shownIndex = root.activeIndex;
    }

    Row {
        id: row

        x: 0
        y: 6
        width: root.width
        height: 32
        spacing: 0

        readonly property real chipWidth: Math.max(0, (row.width - 2 * 148 - 12 - 8 - 12) / 2)

        PgaNavStepButton {
            objectName: "pgaNav.previous"
            label: "Prev match"
            isLeading: true
            enabled: root.hasPrevious
            onTapped: root.previousRequested()
        }
        Item { width: 12; height: 1 }
        PgaTabChip {
            objectName: "pgaNav.debrief"
            width: row.chipWidth
            TourAnchor.key: "tour_pga_debrief_tab"
            label: "Debrief"
            selected: root.activeIndex === 0
            sweepFrom: SelectSweepDirection.forSegment(root.activeIndex, 0, root.previousIndex)
            onTapped: root.tabChanged(0)
        }
        Item { width: 8; height: 1 }
        PgaTabChip {
            objectName: "pgaNav.scorecard"
            width: row.chipWidth
            TourAnchor.key: "tour_pga_scorecard_tab"
            label: "Scorecard"
            selected: root.activeIndex === 1
            highlight: root.scorecardHighlight && root.activeIndex === 0
            sweepFrom: SelectSweepDirection.forSegment(root.activeIndex, 1, root.previousIndex)
            onTapped: root.tabChanged(1)
        }
        Item { width: 12; height: 1 }
        PgaNavStepButton {
            objectName: "pgaNav.next"
            label: "Next match"
            isLeading: false
            enabled: root.hasNext
            onTapped: root.nextRequested()
        }
    }
    Rectangle {
        objectName: "pgaNav.hairline"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: root.scrolled ? AppColors.hairline : "transparent"
    }
}

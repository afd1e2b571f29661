import QtQuick
import Quorvalis.Ui

// The review header over the recent matches graph, as the page stacks
// them, in the window's logical size stretched by the UI zoom. A header
// width of its own (headerWidth > 0) tries the layout at a given width.
Rectangle {
    id: root

    property real zoom: 1
    property real headerWidth: 0
    property bool showHeader: true
    property bool showGraph: true

    property var stats: null
    property real score: 0
    property int analysedMatches: 0
    property string deltaText
    property var deltaPositive: undefined
    property bool hidden: false

    property var matches: null
    property var recent: null
    property int pending: 0
    property int failed: 0

    property var opened: []
    readonly property alias header: header
    readonly property alias graph: graph

    color: AppColors.background
    onWidthChanged: root.resize()
    onHeightChanged: root.resize()
    onZoomChanged: root.resize()

    // What start-up gives the theme: the logical size, at most the design's.
    function resize() {
        AppScale.windowSize = Qt.size(Math.min(1440, root.width / root.zoom), Math.min(900, root.height / root.zoom));
    }

    Item {
        id: page

        width: root.width / root.zoom
        height: root.height / root.zoom
        scale: root.zoom
        transformOrigin: Item.TopLeft

        Column {
            x: 24
            y: 24
            width: page.width - 48
            spacing: 24

            GameReviewHeader {
                id: header

                objectName: "review-header"
                visible: root.showHeader
                width: root.headerWidth > 0 ? root.headerWidth : parent.width
                height: implicitHeight
                stats: root.stats
                score: root.score
                analysedMatches: root.analysedMatches
                deltaText: root.deltaText
                deltaPositive: root.deltaPositive
                hidden: root.hidden
            }
            MostRecentMatchesGraph {
                id: graph

                objectName: "recent-graph"
                visible: root.showGraph
                width: parent.width
                height: implicitHeight
                matches: root.matches
                recent: root.recent
                pending: root.pending
                failed: root.failed
                onMatchOpened: id => root.opened = root.opened.concat([id])
            }
        }
    }
}

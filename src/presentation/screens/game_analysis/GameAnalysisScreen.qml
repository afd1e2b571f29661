pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The game analysis tab: the loading view, the error view with its retry,
// the match history (header, review header, recent matches graph, table),
// or that history blurred and inert under the locked card while the
// public-profile check keeps it locked. The page scrolls in the main
// layout's scroll view, where the section analytics follow it.
Item {
    id: page

    property string location
    readonly property GameAnalysisController controller: GameAnalysisController {
        objectName: "gameAnalysisController"
    }
    // The shell's scroll view the page sits in; found once the page is up.
    property Flickable scroller: null
    property var sections: []
    readonly property real minimumViewHeight: Math.max(0, (page.Window.window ? page.Window.window.height : 0) - 210)
    readonly property string view: page.controller.view
    // Plain maps of the controller, read member by member below.
    readonly property var reviewHeader: page.controller.reviewHeader
    readonly property var graph: page.controller.graph
    readonly property Item layout: !viewHost.current ? null
        : viewHost.shown === "locked" ? ((viewHost.current as GameAnalysisLockedView)?.contentItem ?? null)
        : viewHost.shown === "content" ? viewHost.current : null

    objectName: "gameAnalysisScreen"
    implicitHeight: viewHost.implicitHeight

    function enclosingFlickable(): Flickable {
        for (let item = page.parent; item; item = item.parent) {
            if (item instanceof Flickable)
                return item as Flickable;
        }
        return null;
    }

    function findNamed(root: Item, name: string): Item {
        if (!root)
            return null;
        for (let i = 0; i < root.children.length; ++i) {
            const child = root.children[i];
            if (child.objectName === name)
                return child;
            const found = page.findNamed(child, name);
            if (found)
                return found;
        }
        return null;
    }

    function refreshSections() {
        const layout = page.layout;
        page.sections = !layout ? [] : [
            { name: "screen_header", item: page.findNamed(layout, "gaScreenHeader") },
            { name: "review_summary", item: page.findNamed(layout, "gaReviewSummary") },
            { name: "recent_matches_graph", item: page.findNamed(layout, "gaRecentMatchesGraph") },
            { name: "matches_table", item: page.findNamed(layout, "gaMatchesTable") }];
    }

    Component.onCompleted: {
        page.scroller = page.enclosingFlickable();
        viewHost.show();
    }
    onLayoutChanged: sectionsLater.restart()

    Timer {
        id: sectionsLater

        interval: 0
        onTriggered: page.refreshSections()
    }

    SectionScrollAnalytics {
        objectName: "gameAnalysis.scrollAnalytics"
        eventName: "s_ganalysis"
        flickable: page.scroller
        sections: page.sections
    }

    // The view for `view`, made anew when it changes (createObject: Qt 6.4's
    // Loader refuses bound components).
    Item {
        id: viewHost

        property Item current: null
        property string shown

        function show() {
            if (viewHost.current && viewHost.shown === page.view)
                return;
            if (viewHost.current) {
                viewHost.current.visible = false;
                viewHost.current.objectName = "";
                viewHost.current.destroy();
            }
            const component = page.view === "locked" ? lockedView
                : page.view === "content" ? contentView
                : page.view === "error" ? errorView : loadingView;
            viewHost.shown = page.view;
            viewHost.current = component.createObject(viewHost) as Item;
        }

        objectName: "gameAnalysisView"
        width: page.width
        implicitHeight: viewHost.current ? viewHost.current.implicitHeight : 0
        height: viewHost.implicitHeight
    }
    Connections {
        function onViewChanged() {
            viewHost.show();
        }

        target: page
    }

    Component {
        id: loadingView

        Item {
            objectName: "gameAnalysisLoading"
            width: page.width
            implicitHeight: Math.max(page.minimumViewHeight, loading.implicitHeight)

            LoadingWidget {
                id: loading

                anchors.fill: parent
                heading: "Loading your game analysis data..."
            }
        }
    }

    Component {
        id: errorView

        Item {
            objectName: "gameAnalysisError"
            width: page.width
            implicitHeight: Math.max(page.minimumViewHeight, empty.implicitHeight)

            EmptyState {
                id: empty

                objectName: "gameAnalysisErrorState"
                anchors.centerIn: parent
                width: Math.min(parent.width, implicitWidth)
                title: "Unable to Load Data"
                message: page.controller.errorBody
                actionLabel: "Try Again"
                actionable: true
                onAction: page.controller.retry()
            }
        }
    }

    Component {
        id: lockedView

        GameAnalysisLockedView {
            objectName: "gameAnalysisLocked"
            width: page.width
            minimumHeight: page.minimumViewHeight
            status: page.controller.lockedStatus
            refreshAvailableAt: page.controller.refreshAvailableAt
            busy: page.controller.busy
            refreshInconclusive: page.controller.refreshInconclusive
            content: contentView
            onRefresh: page.controller.refreshProfile()
            onLaunch: (role) => page.controller.launch(role)
        }
    }

    Component {
        id: contentView

        Column {
            objectName: "gameAnalysisContent"
            width: page.width
            spacing: 24 * AppScale.heightFactor

            HeaderBand {
                objectName: "gaScreenHeader"
                width: parent.width
                eyebrow: "Game Analysis"
                title: "Recent stats and a full Post-Game Analysis for every match. Click any to dive in."
                seenKey: "game_analysis.header"
            }
            GameReviewHeader {
                objectName: "gaReviewSummary"
                width: parent.width
                stats: page.reviewHeader.stats ?? null
                score: page.reviewHeader.score
                analysedMatches: page.reviewHeader.analysedMatches
                deltaText: page.reviewHeader.deltaText
                deltaPositive: page.reviewHeader.deltaPositive
                hidden: page.reviewHeader.hidden
            }
            MostRecentMatchesGraph {
                objectName: "gaRecentMatchesGraph"
                width: parent.width
                matches: page.controller.recentMatches
                recent: page.graph.recent ?? null
                pending: page.graph.pending
                failed: page.graph.failed
                // The id is the server's: the controller checks it first.
                onMatchOpened: (matchId) => page.controller.openRecentMatch(matchId)
            }
            CommonTableWidget {
                objectName: "gaMatchesTable"
                TourAnchor.key: "tour_ga_match_history"
                width: parent.width
                columns: page.controller.columns
                rows: page.controller.rowsModel
                cell: historyCell
                storageKey: "game_history_table"
                revealKey: "game_analysis.rows"
                accessibleName: "Match history"
                hasMore: page.controller.hasMore
                isLoadingMore: page.controller.isLoadingMore
                onRowTapped: (index) => page.controller.openRow(index)
                onLoadMore: page.controller.loadMore()
            }
        }
    }

    Component {
        id: historyCell

        GameHistoryCell {}
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The performance profile tab: the loading view, the error view with its
// retry, the loaded profile, or the profile shown inert under the locked
// view while the public-profile check keeps it locked. The panels enter
// one after the other, in a fixed order; the page scrolls in the main
// layout's scroll view, where the section analytics follow it.
Item {
    id: page

    property string location
    readonly property PerformanceScreenController controller: PerformanceScreenController {
        objectName: "performanceController"
    }
    // The shell's scroll view the page sits in; found once the page is up.
    property Flickable scroller: null
    // The analytics' sections, found in the layout shown.
    property var sections: []
    // The loading and error views fill what the window leaves below the
    // shell's bars (as the analysis page measures it).
    readonly property real minimumViewHeight: Math.max(0, (page.Window.window ? page.Window.window.height : 0) - 210)
    readonly property string view: page.controller.view
    // A bool changes only with its value, unlike the controller's shared
    // notification: the section walk and the panel list follow this.
    readonly property bool withRoles: page.controller.showRoleInsights
    // The profile's column, in the content and the locked views.
    readonly property Item layout: !viewHost.current ? null
        : viewHost.shown === "locked" ? (viewHost.current as PerformanceLockedView).contentItem
        : viewHost.shown === "content" ? viewHost.current : null

    objectName: "performanceScreen"
    implicitHeight: viewHost.implicitHeight

    function enclosingFlickable(): Flickable {
        for (let item = page.parent; item; item = item.parent) {
            if (item instanceof Flickable)
                return item as Flickable;
        }
        return null;
    }

    // The item called `name` under `root`, depth first; null when none is.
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

    // The analytics' sections in their order, found in the profile layout.
    function sectionsOf(layout: Item, withRoles: bool): var {
        if (!layout)
            return [];
        const stats = page.findNamed(layout, "performanceOverallStats");
        const tiles = page.findNamed(stats, "overview_summary");
        // All six, as the analytics know them; one not shown has no item.
        return [{ name: "profile_card", item: page.findNamed(layout, "performanceOverviewCard") },
                { name: "overview_summary", item: tiles ? tiles : stats },
                { name: "strength_areas", item: withRoles ? page.findNamed(layout, "performanceRoleInsights") : null },
                { name: "trend_analysis", item: stats },
                { name: "faction_winrate", item: page.findNamed(layout, "performanceFactionCard") },
                { name: "most_played_heroes", item: page.findNamed(layout, "performanceMostPlayedHeroes") }];
    }

    Component.onCompleted: {
        page.scroller = page.enclosingFlickable();
        viewHost.show();
    }

    // Walked once per layout or panel list, never in a binding: a binding
    // would read every item's children and run the walk again whenever any
    // item below is made or dropped (a chart's dots on a range change).
    function refreshSections() {
        page.sections = page.sectionsOf(page.layout, page.withRoles);
    }

    onLayoutChanged: sectionsLater.restart()
    onWithRolesChanged: sectionsLater.restart()

    // After the layout's items are made.
    Timer {
        id: sectionsLater

        interval: 0
        onTriggered: page.refreshSections()
    }

    SectionScrollAnalytics {
        objectName: "performance.scrollAnalytics"
        eventName: "s_pprofile"
        flickable: page.scroller
        sections: page.sections
    }

    // The view for `view`, made anew when it changes (the components are
    // made with createObject: Qt 6.4's Loader refuses bound components).
    Item {
        id: viewHost

        property Item current: null
        property string shown

        function show() {
            if (viewHost.current && viewHost.shown === page.view)
                return;
            if (viewHost.current) {
                // Out of the tree at once; gone at the next turn.
                viewHost.current.visible = false;
                viewHost.current.objectName = "";
                viewHost.current.destroy();
            }
            const component = page.view === "locked" ? lockedView
                : page.view === "content" ? profileLayout
                : page.view === "error" ? errorView : buildingView;
            viewHost.shown = page.view;
            viewHost.current = component.createObject(viewHost) as Item;
        }

        objectName: "performanceView"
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
        id: buildingView

        Item {
            objectName: "performanceBuilding"
            width: page.width
            implicitHeight: Math.max(page.minimumViewHeight, loading.implicitHeight)

            LoadingWidget {
                id: loading

                objectName: "performanceLoading"
                anchors.fill: parent
                heading: "Building your profile"
                subtitle: "Reading your matches, building your Quorvalis score and running the analysis. The more you have played, the longer this takes and the sharper your insights will be."
            }
        }
    }

    Component {
        id: errorView

        Item {
            objectName: "performanceError"
            width: page.width
            implicitHeight: Math.max(page.minimumViewHeight, empty.implicitHeight)

            EmptyState {
                id: empty

                objectName: "performanceErrorState"
                anchors.centerIn: parent
                width: Math.min(parent.width, implicitWidth)
                title: "Unable to load data"
                message: page.controller.errorBody
                actionLabel: "Try again"
                actionable: true
                onAction: page.controller.retry()
            }
        }
    }

    Component {
        id: lockedView

        PerformanceLockedView {
            objectName: "performanceLocked"
            width: page.width
            status: page.controller.lockedStatus
            refreshAvailableAt: page.controller.refreshAvailableAt
            busy: page.controller.busy
            refreshInconclusive: page.controller.refreshInconclusive
            content: profileLayout
            onRefresh: page.controller.refreshProfile()
        }
    }

    Component {
        id: profileLayout

        Column {
            id: column

            readonly property real gap: 24 * AppScale.heightFactor

            // Each panel with the gap after it, placed by the reveal group.
            readonly property Item overviewBlock: Column {
                width: column.width

                ProfileOverviewCard {
                    objectName: "performanceOverviewCard"
                    TourAnchor.key: "tour_pp_avatar"
                    width: column.width
                    playerName: page.controller.playerName
                    photoUrl: page.controller.photoUrl
                    rankInfo: page.controller.rankInfo
                    lastPlayed: page.controller.lastPlayed
                    matchesInWindow: page.controller.matchesInWindow
                    score: page.controller.score
                    summary: page.controller.summary
                    deltaText: page.controller.deltaText
                    deltaPositive: page.controller.deltaPositive
                    deltaPending: page.controller.deltaPending
                    scoreHidden: page.controller.scoreHidden
                    coachLineKey: "tour_pp_ai_summary"
                }
                Item {
                    width: 1
                    height: column.gap
                }
            }
            readonly property Item rolesBlock: Column {
                width: column.width

                RoleInsightsSection {
                    objectName: "performanceRoleInsights"
                    TourAnchor.key: "tour_pp_strengths"
                    width: column.width
                    roleInsights: page.controller.roleInsights
                    miniGoals: page.controller.miniGoals
                    miniGoalsUnavailable: page.controller.miniGoalsUnavailable
                }
                Item {
                    width: 1
                    height: column.gap
                }
            }
            readonly property Item statsBlock: Column {
                width: column.width

                OverallStatsSection {
                    objectName: "performanceOverallStats"
                    width: column.width
                    trendChart: trendChartSlot
                    totalMatches: page.controller.totalMatches
                    winRate: page.controller.winRate
                    wins: page.controller.wins
                    losses: page.controller.losses
                    currentStreak: page.controller.currentStreak
                    avgGameDuration: page.controller.avgGameDuration
                    sectionKey: "overview_summary"
                }
                Item {
                    width: 1
                    height: column.gap
                }
            }
            readonly property Item factionBlock: Column {
                width: column.width

                FactionWinrateCard {
                    objectName: "performanceFactionCard"
                    width: column.width
                    radiantWinRate: page.controller.radiantWinRate
                    direWinRate: page.controller.direWinRate
                    radiantWins: page.controller.radiantWins
                    radiantLosses: page.controller.radiantLosses
                    direWins: page.controller.direWins
                    direLosses: page.controller.direLosses
                }
                Item {
                    width: 1
                    height: column.gap
                }
            }
            readonly property Item heroesBlock: Column {
                width: column.width

                MostPlayedHeroWidget {
                    objectName: "performanceMostPlayedHeroes"
                    TourAnchor.key: "tour_pp_top_picks"
                    width: column.width
                    heroes: page.controller.heroRows
                }
                Item {
                    width: 1
                    height: column.gap
                }
            }

            objectName: "performanceLayout"
            width: page.width

            PerformanceHeaderBand {
                objectName: "performanceHeaderBand"
                width: column.width
            }
            Item {
                width: 1
                height: column.gap
            }
            RevealGroup {
                objectName: "performancePanels"
                width: column.width
                seenKey: "performance.panels"
                stagger: 60
                maxStaggered: 4
                startDelay: 0
                rise: 12
                duration: 320
                // The role insights panel only from five matches on; the
                // panels after it then move one place down the stagger.
                items: page.withRoles
                    ? [column.overviewBlock, column.rolesBlock, column.statsBlock, column.factionBlock, column.heroesBlock]
                    : [column.overviewBlock, column.statsBlock, column.factionBlock, column.heroesBlock]
            }
        }
    }

    // The chart with its points; nothing, and no space, without points.
    // While the trend reloads a cover with the loader lies over it.
    Component {
        id: trendChartSlot

        Item {
            id: slot

            readonly property var points: page.controller.trendPoints

            objectName: "performanceTrendSlot"
            width: parent ? parent.width : 0
            implicitHeight: slot.points.length > 0 ? chart.implicitHeight : 0
            visible: slot.points.length > 0

            TrendAnalysisChart {
                id: chart

                objectName: "performanceTrendChart"
                width: slot.width
                height: slot.height
                points: slot.points
            }
            Rectangle {
                objectName: "performanceTrendCover"
                anchors.fill: chart
                visible: page.controller.isTrendLoading
                color: Qt.rgba(4 / 255, 8 / 255, 14 / 255, 0.6)
            }
            MarkLoader {
                objectName: "performanceTrendLoader"
                anchors.centerIn: chart
                visible: page.controller.isTrendLoading
                size: 40
            }
        }
    }
}

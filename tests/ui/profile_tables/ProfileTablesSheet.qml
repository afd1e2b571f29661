import QtQuick
import Quorvalis.Ui

// One of the profile's panels alone, on the page's background: the overall
// stats section (with a stand-in chart), the most played heroes table, or
// the no-data page.
Rectangle {
    id: sheet

    property string panel: "stats"
    // The panel's width; the sheet's less its 24 px margins when unset.
    property real innerWidth: sheet.width - 48
    property var stats: ({})
    property var heroes: []
    property bool isNoData: true

    color: "#04080E"

    Component {
        id: chart

        Rectangle {
            objectName: "chartStandIn"
            height: 120
            color: "#101A2A"
        }
    }
    Component {
        id: statsPanel

        OverallStatsSection {
            objectName: "panel"
            trendChart: chart
            totalMatches: sheet.stats.totalMatches ?? 0
            winRate: sheet.stats.winRate ?? 0
            wins: sheet.stats.wins ?? 0
            losses: sheet.stats.losses ?? 0
            currentStreak: sheet.stats.currentStreak ?? ""
            avgGameDuration: sheet.stats.avgGameDuration ?? ""
            sectionKey: "overview_summary"
        }
    }
    Component {
        id: heroesPanel

        MostPlayedHeroWidget {
            objectName: "panel"
            heroes: sheet.heroes
        }
    }
    Component {
        id: emptyPage

        PerformanceProfileEmptyScreen {
            objectName: "panel"
            isNoData: sheet.isNoData
        }
    }
    Loader {
        x: 24
        y: 24
        width: sheet.innerWidth
        sourceComponent: sheet.panel === "heroes" ? heroesPanel : sheet.panel === "empty" ? emptyPage : statsPanel
    }
}

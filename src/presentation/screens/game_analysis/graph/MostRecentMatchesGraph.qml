pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The recent matches section of the game analysis page: the last twenty
// matches' win rate, wins and losses, the pending and failed counts, and a
// chart of each recent match's coaching score with a tooltip per point.
//
// Inputs, all plain data and all optional:
//   matches  the history's first page in the answer's order (newest first),
//            without unrecorded replays: a list model with the match list
//            model's roles (the provider's recentMatches) or an array of
//            objects with the same keys (matchId, heroId, heroName, role,
//            facet, isRadiant, result, duration, kills, deaths, assists,
//            quorvalisScore, startTime, status). null or empty: the chart
//            shows its axes only.
//   recent   the answer's "recent_20" as a map with its keys (wins, losses,
//            win_rate); null: those three figures show the missing mark.
//   pending  the data status's matches_pending; below 1 its figure is hidden.
//   failed   the data status's matches_failed; below 1 its figure is hidden.
// Output:
//   matchOpened(string matchId)  a point was tapped; the id is the one the
//            server sent (never empty). Nothing is opened here: the page
//            checks the id and routes.
// Width from the parent; the height is its own (implicitHeight).
Item {
    id: root

    property var matches: null
    property var recent: null
    property int pending: 0
    property int failed: 0

    signal matchOpened(string matchId)

    implicitHeight: 420
}

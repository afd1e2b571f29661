pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The review header of the game analysis page: six figures over all
// analysed matches and the most played role and hero, beside the profile's
// overall score card. The six stand in one row on a desktop window with
// room for them, else in two rows of three; below the mobile breakpoint the
// card moves under them. No state of its own.
//
// Inputs, all plain data and all optional:
//   stats            the answer's "stats" as a map with its keys
//                    (total_games, games_with_quorvalis, win_rate, avg_kda,
//                    avg_gpm, avg_xpm, most_played_role, most_played_hero
//                    with hero_id and hero_name); null when no answer is
//                    held: every figure shows the missing mark.
//   score            the profile's overall coaching score (0 when absent).
//   analysedMatches  the profile overview's total_matches_analyzed.
//   deltaText        the profile's improvement as a text.
//   deltaPositive    true for an improvement, false for a decline,
//                    undefined for no change.
//   hidden           the profile metrics' hidden flag: no delta tag.
// Width from the parent; the height is its own (implicitHeight).
Item {
    id: root

    property var stats: null
    property real score: 0
    property int analysedMatches: 0
    property string deltaText
    property var deltaPositive: undefined
    property bool hidden: false

    implicitHeight: 220
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The trend analysis chart. Interim.
Item {
    id: root

    // Trend points, oldest first: maps with "game", "match_id",
    // "quorvalis_score", "gpm", "xpm", "start_time", "isQuorvilas", "result".
    property var points: []

    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        color: "#0A111B"
        radius: 2
    }
}

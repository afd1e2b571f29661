pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The overall stats panel: heading, the chart slot, the three figure tiles. Interim.
Item {
    id: root

    // Stands between the heading and the hairline.
    property Component trendChart: null
    property int totalMatches: 0
    property real winRate: 0
    property int wins: 0
    property int losses: 0
    property string currentStreak
    property string avgGameDuration
    // The objectName the tiles row carries (the scroll analytics section).
    property string sectionKey

    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        color: "#0A111B"
        radius: 2
    }
}

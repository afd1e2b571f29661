pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The win rates by side of the map. Interim.
Item {
    id: root

    property int radiantWinRate: 0
    property int direWinRate: 0
    property int radiantWins: 0
    property int radiantLosses: 0
    property int direWins: 0
    property int direLosses: 0

    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        color: "#0A111B"
        radius: 2
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The most played heroes table. Interim.
Item {
    id: root

    // MostPlayedHeroesData.rows of the heroes in display order.
    property var heroes: []

    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        color: "#0A111B"
        radius: 2
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The player's identity card beside the score card, with the coach line. Interim.
Item {
    id: root

    property string playerName
    property string photoUrl
    // The rank code, undefined without a profile.
    property var rankInfo: undefined
    // Already formatted; empty for none.
    property string lastPlayed
    property int matchesInWindow: 0
    property real score: 0
    property string summary
    property string deltaText
    // true, false or undefined (no improvement to show).
    property var deltaPositive: undefined
    property bool deltaPending: false
    property bool scoreHidden: false
    // The tour anchor placed on the coach line.
    property string coachLineKey

    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        color: "#0A111B"
        radius: 2
    }
}

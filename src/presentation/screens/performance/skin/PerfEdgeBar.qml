import QtQuick
import Quorvalis.Ui

// A tone's 2 px bar down the side of a row.
Rectangle {
    property int tone: PerfTone.neutral

    implicitWidth: 2
    implicitHeight: parent ? parent.height : 0
    radius: 2
    color: PerfTone.color(tone)
}

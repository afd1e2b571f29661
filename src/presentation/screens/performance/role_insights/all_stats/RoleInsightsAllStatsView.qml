import QtQuick
import Quorvalis.Ui

// The all-stats mode: every stat of the role on one wheel, chips beside it.
Item {
    id: root

    // The sheet's allStats (riStatList).
    property var stats
    // RiRole as an int.
    property int role: 0
    property string hoveredKey: ""
    property string pinnedKey: ""
    // NaN until the panel has measured.
    property real heightBudget: NaN
    property RiWebBreath breath: null

    signal statHovered(string key)
    signal statPinned(string key)

    implicitHeight: 440
}

import QtQuick
import Quorvalis.Ui

// The performance mode: the role's performance stats as a wheel.
Item {
    id: root

    // The sheet's allStats (riStatList).
    property var stats
    // RiRole as an int.
    property int role: 0
    // The hovered key, else the pinned one; "" for none.
    property string focusKey: ""
    property string pinnedKey: ""
    // NaN until the panel has measured.
    property real graphHeight: NaN
    property RiWebBreath breath: null
    // The role card for the side column; null gives the solo stage.
    property Component roleCard: null

    // "" when the pointer leaves.
    signal statHovered(string key)
    signal statPinned(string key)

    implicitHeight: 440
}

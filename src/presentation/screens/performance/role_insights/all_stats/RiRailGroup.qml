pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One category of the side column: its name, then its stats as chips in
// stats order, wrapping.
Column {
    id: root

    property var stats
    property int category: 0
    property string pinnedKey: ""
    readonly property var indices: RiAllStats.statsIn(root.stats, root.category)

    signal hoverReported(string key)
    signal pinTapped(string key)

    spacing: 6

    PerfEyebrow {
        objectName: "ri-rail-group-label"
        width: root.width
        text: RiAllStats.categoryLabel(root.category)
    }
    Flow {
        width: root.width
        spacing: 8

        Repeater {
            model: root.indices

            RiStatRailChip {
                required property var modelData

                chipData: RiAllStats.chip(root.stats, modelData)
                pinned: root.pinnedKey.length > 0 && root.pinnedKey === key
                maxWidth: root.width
                onHoverReported: key => root.hoverReported(key)
                onPinTapped: key => root.pinTapped(key)
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One stat of the side column: a chip with its verdict bar, muted without
// data, filled while pinned. A tap asks for the pin.
RiHoverRegion {
    id: root

    // RiAllStats.chip(): key, label, hasData, railTone.
    property var chipData: ({})
    property bool pinned: false
    // The widest the chip may grow (a run of the wrap).
    property real maxWidth: Infinity

    signal pinTapped(string key)

    key: root.chipData.key ?? ""
    implicitWidth: Math.min(chip.implicitWidth, root.maxWidth)
    implicitHeight: 32
    clip: chip.implicitWidth > root.maxWidth

    PerfChip {
        id: chip

        objectName: "ri-rail-chip." + root.key
        width: root.width
        height: root.height
        label: root.chipData.label ?? ""
        selected: root.pinned
        chipHeight: 32
        muted: !(root.chipData.hasData ?? false)
        verdictColor: root.chipData.railTone
        sweepDirection: 3
        onTapped: root.pinTapped(root.key)
    }
}

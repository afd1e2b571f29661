import QtQuick
import Quorvalis.Ui

// One death's buyback situation as a small cut-corner square: green with
// buyback gold at hand, red without, blue in an accent ring when bought
// back; on the timeline a dark halo lifts it off the track.
Item {
    id: root

    // "ready", "exposed" or "used".
    property string deathState: "ready"
    property string colorRole: "good"
    property bool ringed: false
    property real size: 10
    property bool outlined: false

    implicitWidth: PhaseGraphicLayout.markerExtent(root.deathState, root.size, root.outlined)
    implicitHeight: root.implicitWidth
    width: root.implicitWidth
    height: root.implicitHeight

    PhaseBuybackMarkerPainter {
        anchors.fill: parent
        color: PhasePalette.color(root.colorRole)
        size: root.size
        outlined: root.outlined
        ring: root.ringed
    }
}

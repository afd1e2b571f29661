pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The all-stats wheel: the wheel layer, the breathing core, the player's
// polygon and dots, and a hover target on every score point. Nothing is
// clipped, so the sector names may reach past the square.
Item {
    id: root

    // riStatList, in wheel order.
    property var stats
    property real size: 0
    // The stroke and label scale the stage gives.
    property real labelScale: 1
    // "" for none.
    property string focusKey: ""
    property RiWebBreath breath: null

    signal statHovered(string key)

    width: root.size
    height: root.size

    RiAllStatsWebPainter {
        id: wheelLayer

        objectName: "ri-radar-wheel"
        width: root.size
        height: root.size
        stats: root.stats
        webSize: root.size
        labelScale: root.labelScale
        focusKey: root.focusKey
        webLayer: RiAllStatsWebPainter.Wheel
    }
    RiWebCore {
        objectName: "ri-radar-core"
        size: root.size
        breath: root.breath
    }
    RiAllStatsWebPainter {
        id: playerLayer

        objectName: "ri-radar-player"
        width: root.size
        height: root.size
        stats: root.stats
        webSize: root.size
        labelScale: root.labelScale
        focusKey: root.focusKey
        webLayer: RiAllStatsWebPainter.Player
    }
    Repeater {
        objectName: "ri-radar-targets"
        model: playerLayer.tips

        RiHoverRegion {
            required property var modelData

            objectName: "ri-radar-target." + key
            x: modelData.x - 12
            y: modelData.y - 12
            width: 24
            height: 24
            key: modelData.key
            onHoverReported: key => root.statHovered(key)
        }
    }
    Repeater {
        model: wheelLayer.sectorNodes

        Item {
            required property var modelData

            objectName: modelData.key
            x: modelData.x
            y: modelData.y
            width: modelData.size
            height: modelData.size
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The performance wheel: the wheel layer, the breathing core, the player
// layer, then the hit targets at each tip and over each label, which report
// hover and pin taps. Sector items let assistive tools find the groups.
Item {
    id: root

    required property RiPerfViewModel model
    property real size: 440
    property real labelScale: 1
    property RiWebBreath breath: null

    signal statHovered(string key)
    signal statPinned(string key)

    readonly property var targets: root.model.spokeCount > 0 ? root.model.targets(root.size, root.labelScale) : []
    readonly property var sectors: root.model.spokeCount > 0 ? root.model.sectors(root.size, root.labelScale) : []

    width: root.size
    height: root.size

    RiPerfRadar {
        objectName: "ri-perf-wheel-layer"
        anchors.fill: parent
        paintLayer: RiPerfRadar.Wheel
        wheel: root.model.wheel
        focusKey: root.model.focusKey
        size: root.size
        labelScale: root.labelScale
    }
    RiWebCore {
        objectName: "ri-perf-core"
        size: root.size
        breath: root.breath
    }
    RiPerfRadar {
        objectName: "ri-perf-player-layer"
        anchors.fill: parent
        paintLayer: RiPerfRadar.Player
        wheel: root.model.wheel
        focusKey: root.model.focusKey
        size: root.size
        labelScale: root.labelScale
    }

    Repeater {
        model: root.sectors

        Item {
            required property var modelData

            objectName: modelData.key
            x: modelData.rect.x
            y: modelData.rect.y
            width: modelData.rect.width
            height: modelData.rect.height
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.name
        }
    }

    // Tips first, then labels, as the targets stack.
    Repeater {
        model: root.targets.length * 2

        MouseArea {
            id: target

            required property int index
            readonly property var spoke: root.targets[target.index % root.targets.length]
            readonly property rect box: target.index < root.targets.length ? target.spoke.tip : target.spoke.label

            objectName: (target.index < root.targets.length ? "ri-perf-tip-" : "ri-perf-label-") + target.spoke.key
            x: target.box.x
            y: target.box.y
            width: target.box.width
            height: target.box.height
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            Accessible.role: Accessible.Button
            Accessible.name: target.spoke.name
            onEntered: root.statHovered(target.spoke.key)
            onExited: root.statHovered("")
            onClicked: root.statPinned(target.spoke.key)
        }
    }
}

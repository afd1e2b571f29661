pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The profile's selectable chip. Selected, it is filled blue with a dark
// label; the fill sweeps in from `sweepDirection`, or is carried across the
// row by the relay, and the chip is lit while that travelling fill covers
// its middle. The rest glow waits until a travel heading here has arrived.
Item {
    id: root

    property string label
    property bool selected: false
    property bool muted: false
    property real chipHeight: 36
    // A small view after the label (normally a text), none by default.
    property Component trailing: null
    // SweepDirection: 0 up, 1 right, 2 down, 3 left.
    property int sweepDirection: 3
    property SweepRelay relay: null
    property int slotIndex: -1
    // A colour draws the verdict bar before the label; undefined draws none.
    property var verdictColor: undefined

    readonly property bool lit: root.selected || cue.lit
    readonly property bool large: root.chipHeight >= 36
    readonly property real cutWidth: root.large ? 6 : 4
    readonly property real cutHeight: root.large ? 11 : 7
    readonly property bool active: tap.states.hovered || tap.states.pressed
    readonly property bool glowing: root.selected && !cue.arriving && AppTheme.glowIntensity > 0
    readonly property color labelColor: root.lit ? "#FF04101F" : root.muted ? "#FF7088A8"
                                        : root.active ? "#FFC5DCFF" : "#FF8FA6C4"
    readonly property color outlineColor: root.selected ? "#FF3D8BFF" : root.active ? "#FF8FA6C4" : "#29FFFFFF"
    readonly property bool hasVerdict: root.verdictColor !== undefined && root.verdictColor !== null

    signal tapped

    implicitHeight: root.chipHeight
    implicitWidth: row.implicitWidth + 24

    SweepCueWatch {
        id: cue

        relay: root.relay
        index: root.slotIndex
    }

    PressableTap {
        id: tap

        anchors.fill: parent
        glowColor: root.selected ? "#FF3D8BFF" : "#FF8FA6C4"
        hasShape: true
        cutWidth: root.cutWidth
        cutHeight: root.cutHeight
        restGlow: root.glowing ? [{ color: AppTheme.glow("#8C3D8BFF"), offsetX: 0, offsetY: 0, blurRadius: 12, spread: 0 }] : []
        lift: root.selected ? 0 : 1
        Accessible.name: root.label
        Accessible.checkable: true
        Accessible.checked: root.selected
        onTapped: root.tapped()

        Item {
            objectName: "perf-chip-body"
            implicitWidth: root.implicitWidth
            implicitHeight: root.chipHeight
            width: root.width
            height: root.height

            CutShape {
                objectName: "perf-chip-outline"
                anchors.fill: parent
                cutWidth: root.cutWidth
                cutHeight: root.cutHeight
                fillColor: "#FF0A111B"
                strokeColor: root.outlineColor
                strokeWidth: 1
            }
            SelectSweep {
                anchors.fill: parent
                selected: root.selected
                fillColor: "#FF3D8BFF"
                direction: root.sweepDirection
                cutWidth: root.cutWidth
                cutHeight: root.cutHeight
                relay: root.relay
                slotIndex: root.slotIndex

                Row {
                    id: row

                    x: 12
                    height: root.chipHeight

                    Rectangle {
                        objectName: "perf-chip-verdict-bar"
                        visible: root.hasVerdict
                        anchors.verticalCenter: parent.verticalCenter
                        width: 2
                        height: Math.max(0, root.chipHeight - 12)
                        radius: 2
                        color: root.lit ? "#FF04101F" : root.hasVerdict ? root.verdictColor : "transparent"
                    }
                    Item {
                        visible: root.hasVerdict
                        width: 8
                        height: 1
                    }
                    StyledText {
                        objectName: "perf-chip-label"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.label.toUpperCase()
                        textStyle: PerfType.chip
                        forcedColor: root.labelColor
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                    }
                    Item {
                        visible: root.trailing !== null
                        width: 6
                        height: 1
                    }
                    Item {
                        id: trailingSlot

                        property Item made: null

                        // Made in the caller's own context: a Loader would
                        // make a new one, which bound components refuse.
                        function rebuild() {
                            if (trailingSlot.made)
                                trailingSlot.made.destroy();
                            trailingSlot.made = root.trailing ? root.trailing.createObject(trailingSlot) as Item : null;
                        }

                        anchors.verticalCenter: parent.verticalCenter
                        visible: trailingSlot.made !== null
                        width: trailingSlot.made ? trailingSlot.made.implicitWidth : 0
                        height: trailingSlot.made ? trailingSlot.made.implicitHeight : 0
                        Component.onCompleted: trailingSlot.rebuild()

                        Connections {
                            target: root

                            function onTrailingChanged() {
                                trailingSlot.rebuild();
                            }
                        }
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A cut-corner choice chip: outlined in accent blue when selected, in the
// neutral outline otherwise; the accent fill sweeps in from `sweepDirection`
// (or travels across the row with the relay). The label is upper-cased,
// dark while selected or while a sweep covers the chip, muted otherwise.
Item {
    id: root

    property string label
    property bool selected: false
    // The action (a function) run on a tap.
    property var action: null
    property string accessibleLabel: root.label
    // One line, centred, scaled down to fit the chip's width.
    property bool fit: false
    // Makes the icon before the label; it receives `textColor`.
    property Component iconBuilder: null
    property bool glow: false
    // SweepDirection: 0 up, 1 right, 2 down, 3 left.
    property int sweepDirection: 3
    property SweepRelay relay: null
    property int slotIndex: -1
    property real chipHeight: 36

    readonly property bool lit: root.selected || cue.lit
    readonly property color textColor: root.lit ? "#FF04101F" : "#FF8FA6C4"
    readonly property real cutWidth: 6
    readonly property real cutHeight: 11

    objectName: "settings-chip"
    implicitHeight: root.chipHeight
    implicitWidth: content.implicitWidth + 24

    SweepCueWatch {
        id: cue

        relay: root.relay
        index: root.slotIndex
    }

    PressableTap {
        anchors.fill: parent
        glowColor: root.selected ? "#FF3D8BFF" : "#FF8FA6C4"
        hasShape: true
        cutWidth: root.cutWidth
        cutHeight: root.cutHeight
        restGlow: root.glow && root.selected && !cue.arriving && !(root.relay && root.relay.travelling)
                  ? [{ color: AppTheme.glow("#8C3D8BFF"), offsetX: 0, offsetY: 0, blurRadius: 12, spread: 0 }] : []
        lift: root.selected ? 0 : 1
        Accessible.role: Accessible.Button
        Accessible.name: root.accessibleLabel
        Accessible.checkable: true
        Accessible.checked: root.selected
        onTapped: {
            const action = root.action;
            if (typeof action === "function")
                action();
        }

        Item {
            implicitWidth: root.implicitWidth
            implicitHeight: root.chipHeight
            width: root.width
            height: root.height

            CutShape {
                objectName: "settings-chip-outline"
                anchors.fill: parent
                cutWidth: root.cutWidth
                cutHeight: root.cutHeight
                fillColor: "#FF0A111B"
                strokeColor: root.selected ? "#FF3D8BFF" : "#29FFFFFF"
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

                Item {
                    width: root.width
                    height: root.height

                    Row {
                        id: content

                        readonly property real room: root.width - 24
                        readonly property real shrink: root.fit && content.implicitWidth > content.room && content.room > 0
                                                       ? content.room / content.implicitWidth : 1

                        anchors.centerIn: parent
                        spacing: 6
                        scale: content.shrink

                        Loader {
                            active: root.iconBuilder !== null
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: root.iconBuilder
                            onLoaded: if (item && item.hasOwnProperty("textColor"))
                                item.textColor = Qt.binding(() => root.textColor)
                        }
                        StyledText {
                            objectName: "settings-chip-label"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.label.toUpperCase()
                            textFormat: Text.PlainText
                            textStyle: AppTextStyles.chip
                            forcedColor: root.textColor
                            wrapMode: root.fit ? Text.NoWrap : Text.Wrap
                            maximumLineCount: root.fit ? 1 : 2
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}

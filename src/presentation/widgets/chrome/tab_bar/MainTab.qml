pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// One main tab: a cut-corner button whose accent fill sweeps in from
// `edge` when selected, or is carried across it by the row's relay. Its
// label turns dark while the fill covers it, and the selected glow waits
// until a travelling highlight has arrived.
Item {
    id: root

    property string label
    property bool selected: false
    // SweepDirection: 3 left, 1 right.
    property int edge: 3
    property SweepRelay relay: null
    property int slotIndex: -1

    readonly property bool lit: cue.lit
    readonly property bool arriving: cue.arriving
    readonly property color labelColor: root.selected || cue.lit ? "#FF04101F" : "#FF8FA6C4"
    readonly property color outlineColor: root.selected ? "#FF3D8BFF"
        : states.hovered || states.pressed || states.focused ? "#FF8FA6C4" : "#29FFFFFF"
    readonly property bool glowing: root.selected && !cue.arriving
    readonly property var restGlow: [{ color: AppTheme.glow("#8C3D8BFF"), offsetX: 0, offsetY: 0, blurRadius: 12, spread: 0 }]

    signal tapped

    implicitHeight: 40

    SweepCueWatch {
        id: cue

        relay: root.relay
        index: root.slotIndex
    }

    PressableStates {
        id: states

        // The window's leave ends a hover no move inside the window will.
        hovered: button.hovered && root.WindowPointer.inside
        pressed: button.pressed
        focused: button.activeFocus
    }

    PressableSurface {
        anchors.fill: parent
        states: states
        glowColor: root.selected ? "#FF3D8BFF" : "#FF8FA6C4"
        hasShape: true
        cutWidth: 6
        cutHeight: 11
        restGlow: root.glowing ? root.restGlow : []
        lift: 0

        T.Button {
            id: button

            objectName: "mainTab.button"
            anchors.fill: parent
            padding: 0
            // A click does not take the keyboard (so no ring after a click).
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.PageTab
            Accessible.name: root.label
            Accessible.checkable: true
            Accessible.checked: root.selected

            onPressed: root.tapped()
            // Space is the template's own; Enter selects the tab as well.
            Keys.onReturnPressed: root.tapped()
            Keys.onEnterPressed: root.tapped()

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            background: CutShape {
                objectName: "mainTab.outline"
                cutWidth: 6
                cutHeight: 11
                fillColor: "#FF0A111B"
                strokeColor: root.outlineColor
                strokeWidth: 1
            }

            contentItem: SelectSweep {
                selected: root.selected
                direction: root.edge
                cutWidth: 6
                cutHeight: 11
                relay: root.relay
                slotIndex: root.slotIndex

                StyledText {
                    objectName: "mainTab.label"
                    x: 16
                    width: parent.width - 32
                    height: 40
                    text: root.label.toUpperCase()
                    textStyle: AppTextStyles.chipAt(1)
                    forcedColor: root.labelColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    // A label too wide for the tab is scaled down, never cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 6
                }
            }
        }
    }
}

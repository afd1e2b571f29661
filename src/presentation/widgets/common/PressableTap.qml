pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Turns any view into a pressable, focusable, keyboard-activatable control
// on a PressableSurface. It keeps the state set itself; the content reads
// `states` (for example to brighten a label while hovered).
FocusScope {
    id: root

    default property alias content: surface.content
    readonly property PressableStates states: states
    property color glowColor: AppColors.textBody
    property bool hasShape: true
    property real cutWidth: 6
    property real cutHeight: 11
    property var restGlow: []
    property real lift: 0

    signal tapped

    implicitWidth: surface.implicitWidth
    implicitHeight: surface.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.onPressAction: root.tapped()

    PressableStates {
        id: states

        // Only keyboard traversal gives the tap focus (the tap handler does
        // not take it), so focus here is always the kind that shows a ring.
        focused: root.activeFocus
        // The window's leave ends a hover no move inside the window will.
        hovered: hover.hovered && root.WindowPointer.inside
        disabled: false
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true;
            if (!event.isAutoRepeat)
                root.tapped();
        }
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onPressedChanged: states.pressed = pressed
        onTapped: root.tapped()
    }

    PressableSurface {
        id: surface

        anchors.fill: parent
        states: states
        glowColor: root.glowColor
        hasShape: root.hasShape
        cutWidth: root.cutWidth
        cutHeight: root.cutHeight
        borderRadius: 0
        restGlow: root.restGlow
        lift: root.lift
    }
}

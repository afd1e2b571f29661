pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A pressable, focusable, keyboard-activatable control on a rounded
// outline (pills, role chips, the error view's retry), with the kit's
// hover, press, glow and focus-ring feedback.
FocusScope {
    id: root

    default property alias content: surface.content
    readonly property PressableStates states: states
    property color glowColor: AppColors.textBody
    property real borderRadius: 6
    property var restGlow: []
    property real lift: 0
    property string accessibleName

    signal tapped

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.accessibleName
    Accessible.onPressAction: root.tapped()

    PressableStates {
        id: states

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
        hasShape: false
        borderRadius: root.borderRadius
        restGlow: root.restGlow
        lift: root.lift
    }
}

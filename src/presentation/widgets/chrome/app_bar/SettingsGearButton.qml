pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The settings gear: a quarter turn while hovered and another eighth while
// pressed, with a small overshoot; still when animations are off.
Item {
    id: gear

    // The gear's action (a function).
    property var action: null
    // The window's leave ends a hover that no move inside the window will.
    readonly property bool hovered: hover.hovered && gear.WindowPointer.inside
    property bool pressed: false

    objectName: "appBar.settingsGear"
    implicitWidth: 24
    implicitHeight: 24
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Settings")
    Keys.onReturnPressed: gear._activate()
    Keys.onEnterPressed: gear._activate()
    Keys.onSpacePressed: gear._activate()

    function _activate() {
        if (typeof gear.action === "function") {
            const run = gear.action;
            run();
        }
    }

    TintedSvg {
        objectName: "appBar.settingsGear.rotation"
        anchors.fill: parent
        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/Settings.svg"
        color: "#FFC5DCFF"
        rotation: MotionEnvironment.reduced ? 0 : 360 * ((gear.hovered ? 0.25 : 0) + (gear.pressed ? 0.125 : 0))

        Behavior on rotation {
            enabled: MotionEnvironment.animate
            NumberAnimation {
                duration: 300
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.34, 1.56, 0.64, 1, 1, 1]
            }
        }
    }
    // An icon button's focus: the 2 px accent side inside its edge.
    Rectangle {
        objectName: "appBar.settingsGear.focus"
        anchors.fill: parent
        anchors.margins: -4
        visible: gear.activeFocus
        color: "transparent"
        border.width: 2
        border.color: AppColors.accent
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onPressedChanged: gear.pressed = pressed
        onCanceled: gear.pressed = false
        onTapped: gear._activate()
    }
}

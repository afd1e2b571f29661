pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The explorer's close control: a cut-corner square with a cross that
// brightens while hovered or pressed.
Item {
    id: root

    readonly property bool active: tap.states.hovered || tap.states.pressed

    signal activated

    implicitWidth: 28
    implicitHeight: 28

    PressableTap {
        id: tap

        anchors.fill: parent
        glowColor: "#FF8FA6C4"
        hasShape: true
        cutWidth: 4
        cutHeight: 7
        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        onTapped: root.activated()

        Item {
            width: root.width
            height: root.height

            CutShape {
                anchors.fill: parent
                cutWidth: 4
                cutHeight: 7
                fillColor: "#FF0A111B"
                strokeColor: root.active ? "#FF8FA6C4" : "#29FFFFFF"
                strokeWidth: 1
            }
            Repeater {
                model: [45, -45]

                Rectangle {
                    required property int modelData

                    anchors.centerIn: parent
                    width: 16 * 0.85
                    height: 1.5
                    radius: 0.75
                    color: root.active ? "#FFC5DCFF" : "#FF8FA6C4"
                    rotation: modelData
                }
            }
        }
    }
    ThemeToolTip {
        visible: root.active
        text: "Close"
    }
}

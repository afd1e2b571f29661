pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Three dots lighting up in turn after a heading, in the theme's on-surface
// colour, looping only in the foreground.
Item {
    id: root

    implicitWidth: 39
    implicitHeight: 15

    GatedLoop {
        id: loop

        period: 1200
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.bottom: parent.bottom
        spacing: 5

        Repeater {
            model: 3

            Rectangle {
                id: dot

                required property int index
                readonly property real phase: (loop.progress * 3 - dot.index + 3) % 3

                width: 5
                height: 5
                radius: 2.5
                color: AppColors.textPrimary
                opacity: loop.playing ? (dot.phase < 1 ? 1 : 0.3) : 1
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Fades its content in while it rises a few pixels into place, after a
// delay. Plays once per seenKey for the life of the process, again when the
// page entrance generation changes (if replayOnEntrance), linearly and in
// place under reduced motion, and never in the background.
Item {
    id: root

    default property alias content: holder.data
    readonly property Item contentItem: holder
    property int delay: 0
    // Design pixels, scaled with the window's height.
    property real rise: 12
    property int duration: 320
    property bool animate: true
    property string seenKey: ""
    property bool replayOnEntrance: true
    readonly property bool running: controller.running
    readonly property bool atRest: controller.atRest

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    RevealController {
        id: controller

        target: root
        delay: root.delay
        rise: root.rise * AppScale.heightFactor
        duration: root.duration
        animate: root.animate
        seenKey: root.seenKey
        replayOnEntrance: root.replayOnEntrance
    }

    // Opacity and movement apply to the drawn content only; it stays in the
    // accessibility tree while transparent.
    Item {
        id: holder

        width: root.width
        height: root.height
        opacity: controller.contentOpacity
        transform: Translate {
            y: controller.offset
        }
    }
}

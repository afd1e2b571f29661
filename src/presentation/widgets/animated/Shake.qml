pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Wiggles its content sideways each time `trigger` changes: three decaying
// swings. Nothing moves under reduced motion or outside the foreground, and
// the first value never shakes.
Item {
    id: root

    default property alias content: holder.data
    property int trigger: 0
    property real distance: 8
    property int duration: 320
    property real progress: 0
    readonly property real offset: MotionViews.shake(root.progress, root.distance)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Component.onCompleted: MotionEnvironment.track(shake)
    onTriggerChanged: {
        if (MotionEnvironment.reduced || !MotionEnvironment.foreground)
            return;
        shake.restart();
    }

    NumberAnimation {
        id: shake

        target: root
        property: "progress"
        from: 0
        to: 1
        duration: root.duration
    }
    Connections {
        target: MotionEnvironment

        function onForegroundChanged() {
            if (!MotionEnvironment.foreground)
                shake.complete();
        }
    }

    Item {
        id: holder

        objectName: "shake-content"
        width: root.width
        height: root.height
        transform: Translate {
            x: root.offset
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A 6 x 6 dot that sends out two expanding rings when it first shows (one
// 1200 ms pulse), then rests; without motion it rests at once.
Item {
    id: dot

    property color color: "#FF3D8BFF"
    property real pulse: 1

    width: 6
    height: 6
    Component.onCompleted: {
        if (MotionEnvironment.animate)
            run.start();
        else
            dot.pulse = 1;
    }

    Rectangle {
        objectName: "titleBarStatusDot.halo"
        anchors.fill: parent
        radius: width / 2
        color: dot.color
        scale: TitleBarStatusMotion.haloScale(dot.pulse)
        opacity: TitleBarStatusMotion.haloOpacity(dot.pulse)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: dot.color
    }

    NumberAnimation {
        id: run

        target: dot
        property: "pulse"
        from: 0
        to: 1
        duration: 1200
    }
}

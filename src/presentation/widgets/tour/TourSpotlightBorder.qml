pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The breathing ring around one spotlight hole. Each glow is blurred once
// and cached; a breath only moves the layers' opacity. It breathes only
// while the app is in the foreground.
Item {
    id: root

    property real breath
    readonly property real glowMargin: 100

    TourGlowLayer {
        objectName: "tourSpotlight.wideGlow"
        x: -root.glowMargin
        y: -root.glowMargin
        width: root.width + 2 * root.glowMargin
        height: root.height + 2 * root.glowMargin
        margin: root.glowMargin
        // The middle of the breath's 14 to 28.
        sigma: 21
        opacity: 0.5 + 0.3 * root.breath
    }
    TourGlowLayer {
        objectName: "tourSpotlight.nearGlow"
        x: -root.glowMargin
        y: -root.glowMargin
        width: root.width + 2 * root.glowMargin
        height: root.height + 2 * root.glowMargin
        margin: root.glowMargin
        sigma: 6
        opacity: 0.65 + 0.3 * root.breath
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: "#FF3D8BFF"
        radius: 2
    }

    SequentialAnimation on breath {
        running: root.visible && root.LifecycleTickerMode.ticking && MotionEnvironment.foreground
        loops: Animation.Infinite

        NumberAnimation {
            from: 0
            to: 1
            duration: 1800
            easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            from: 1
            to: 0
            duration: 1800
            easing.type: Easing.InOutQuad
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Draws the eye to the launch button it wraps: the page scrolls to its top,
// then the button gives one short pulse with a glow (none with reduced
// motion). `play` starts over when called again.
Item {
    id: root

    // The wrapped button.
    default property alias content: holder.data
    // The page's scroll view; none scrolls nothing.
    property Flickable scrollView: null
    property color glowColor: "#FFC5DCFF"
    property real scale_: 1.0
    property real glow: 0.0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // `smooth`: the page was already showing, so the scroll is animated and
    // the pulse follows it at once; otherwise the page jumps to the top and
    // the pulse waits for the page to settle.
    function play(smooth: bool) {
        pulse.stop();
        scroll.stop();
        delay.stop();
        root.scale_ = 1.0;
        root.glow = 0.0;
        const reduced = MotionEnvironment.reduced;
        if (root.scrollView) {
            if (!smooth || reduced || root.scrollView.contentY === 0) {
                root.scrollView.contentY = 0;
            } else {
                scroll.from = root.scrollView.contentY;
                scroll.start();
            }
        }
        if (reduced)
            return;
        delay.interval = smooth ? (scroll.running ? 220 : 0) : 320;
        delay.start();
    }

    NumberAnimation {
        id: scroll

        target: root.scrollView
        property: "contentY"
        to: 0
        duration: 220
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
    }
    Timer {
        id: delay

        onTriggered: if (!MotionEnvironment.reduced) pulse.start()
    }
    ParallelAnimation {
        id: pulse

        SequentialAnimation {
            NumberAnimation {
                target: root
                property: "scale_"
                from: 1.0
                to: 1.04
                duration: 100
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
            }
            NumberAnimation {
                target: root
                property: "scale_"
                to: 1.0
                duration: 100
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
            }
        }
        SequentialAnimation {
            NumberAnimation {
                target: root
                property: "glow"
                from: 0
                to: 1
                duration: 180
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
            }
            PauseAnimation {
                duration: 420
            }
            NumberAnimation {
                target: root
                property: "glow"
                to: 0
                duration: 180
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
            }
        }
        onFinished: {
            root.scale_ = 1.0;
            root.glow = 0.0;
        }
    }

    Rectangle {
        objectName: "launchGameEmphasis.glow"
        anchors.fill: holder
        anchors.margins: -6
        radius: 6
        color: root.glowColor
        opacity: pulse.running ? 0.25 * root.glow : 0
        visible: opacity > 0
    }
    Item {
        id: holder

        width: childrenRect.width
        height: childrenRect.height
        scale: pulse.running ? root.scale_ : 1.0
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A glass ball filled with waving liquid up to a win rate. The wave turns
// once every 4 s and the liquid bobs up and down over 3 s each way; both
// loops run only in the foreground with the tickers on, resume where they
// stood, and stand still (level, unturned) when motion is reduced. Only the
// liquid repaints while they run; glass and figure are drawn once.
Item {
    id: root

    property real percentage: 0
    property color topColor: "white"
    property color bottomColor: "white"
    property real size: 104 * AppScale.widthFactor

    readonly property bool playing: waveLoop.playing || bobLoop.playing
    // The painter's inputs: radians, and -1 (down) to 1 (up).
    readonly property real phase: MotionEnvironment.reduced ? 0
                                  : FactionWinrate.wavePhase(root._waveOffset, waveLoop.progress)
    readonly property real bob: MotionEnvironment.reduced ? 0 : FactionWinrate.bobAt(root._bobOffset, bobLoop.progress)
    readonly property real rim: 3

    // Where each loop stood when it last stopped, so that it resumes there.
    property real _waveOffset: 0
    property real _bobOffset: 0

    implicitWidth: root.size
    implicitHeight: root.size
    width: implicitWidth
    height: implicitHeight

    GatedLoop {
        id: waveLoop

        period: 4000
        enabled: !MotionEnvironment.reduced
        onPlayingChanged: {
            if (waveLoop.playing)
                return;
            root._waveOffset = (root._waveOffset + waveLoop.progress) % 1;
            waveLoop.progress = 0;
        }
    }
    // There and back: 3 s up, 3 s down.
    GatedLoop {
        id: bobLoop

        period: 6000
        enabled: !MotionEnvironment.reduced
        onPlayingChanged: {
            if (bobLoop.playing)
                return;
            root._bobOffset = (root._bobOffset + bobLoop.progress) % 1;
            bobLoop.progress = 0;
        }
    }

    Rectangle {
        objectName: "liquid-ball"
        anchors.fill: parent
        radius: width / 2
        color: FactionWinrate.sphereFill
        border.width: root.rim
        border.color: FactionWinrate.sphereBorder
        antialiasing: true
    }
    Item {
        id: inner

        x: root.rim
        y: root.rim
        width: Math.max(0, root.width - 2 * root.rim)
        height: Math.max(0, root.height - 2 * root.rim)

        LiquidPainter {
            objectName: "liquid-painter"
            anchors.fill: parent
            percentage: root.percentage
            phase: root.phase
            bob: root.bob
            topColor: root.topColor
            bottomColor: root.bottomColor
        }
        LiquidGlassPainter {
            objectName: "liquid-glass"
            anchors.fill: parent
            sphereSize: root.size
        }
        StyledText {
            objectName: "liquid-figure-shadow"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            text: figure.text
            textStyle: FactionWinrate.sphereFigure
            forcedColor: FactionWinrate.figureShadow
        }
        StyledText {
            id: figure

            objectName: "liquid-figure"
            anchors.centerIn: parent
            text: FactionWinrate.figureText(root.percentage)
            textStyle: FactionWinrate.sphereFigure
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Qt.labs.lottieqt
import Quorvalis.Ui

// A looping Lottie animation on its own layer. One controller drives the
// player frame by frame; it waits for the file to load, then takes the
// animation's own duration and repeats only while the application is in the
// foreground with its tickers on and motion is not reduced. Stopped, the
// frame shown stays on screen; back in the foreground the loop starts again.
Item {
    id: root

    // A Lottie JSON file, e.g. "qrc:/qt/qml/Quorvalis/Ui/assets/animation/Loader.json".
    property url asset
    // Width and height of the box; negative: the animation's own size.
    property real size: -1
    // Frames per second; 0 keeps the file's own rate.
    property int frameRate: 0
    // Player options: { quality: LottieAnimation.HighQuality } (the default).
    property var options: ({})

    readonly property int status: player.status
    readonly property bool playing: controller.running
    // 1 s until the animation is loaded, then the animation's own.
    readonly property int controllerDuration: controller.duration
    readonly property int shownFrame: root._frame

    property int _ownDuration: 0
    property real _progress: 0
    property int _frame: -1

    implicitWidth: root.size >= 0 ? root.size : player.width
    implicitHeight: root.size >= 0 ? root.size : player.height
    width: implicitWidth
    height: implicitHeight
    layer.enabled: true

    // Untyped on purpose: compiled with a typed argument, the call below
    // picks the frame-marker overload of gotoAndStop and nothing moves.
    function _show(frame) {
        if (frame === root._frame)
            return;
        root._frame = frame;
        player.gotoAndStop(frame);
    }

    on_ProgressChanged: {
        if (root._ownDuration <= 0)
            return;
        const frames = player.endFrame - player.startFrame;
        root._show(player.startFrame + Math.min(frames - 1, Math.floor(root._progress * frames)));
    }
    Component.onCompleted: MotionEnvironment.track(controller)

    LottieAnimation {
        id: player

        // The file is drawn at its own size; scale it into the box.
        anchors.centerIn: parent
        scale: root.size >= 0 && player.width > 0 ? root.size / player.width : 1
        autoPlay: false
        loops: 1
        source: root.asset
        quality: root.options.quality !== undefined ? root.options.quality : LottieAnimation.HighQuality

        onStatusChanged: {
            if (player.status !== LottieAnimation.Ready)
                return;
            root._show(player.startFrame);
            // The controller steps the frames, so the rate asked for sets the
            // length; the player's own rate is the file's.
            const rate = root.frameRate > 0 ? root.frameRate : player.frameRate;
            root._ownDuration = rate > 0 ? Math.round((player.endFrame - player.startFrame) * 1000 / rate) : 0;
        }
    }
    NumberAnimation {
        id: controller

        target: root
        property: "_progress"
        from: 0
        to: 1
        duration: root._ownDuration > 0 ? root._ownDuration : 1000
        loops: Animation.Infinite
        running: root._ownDuration > 0 && root.visible && MotionEnvironment.animate
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A looping progress (0 to 1, again and again) that runs only while the
// application is in the foreground and its tickers are on, and starts again
// when they return. Looping views draw from `progress`.
Item {
    id: root

    property int period: 1000
    property bool enabled: true
    readonly property bool playing: loop.running
    property real progress: 0

    Component.onCompleted: MotionEnvironment.track(loop)

    NumberAnimation {
        id: loop

        target: root
        property: "progress"
        from: 0
        to: 1
        duration: root.period
        loops: Animation.Infinite
        running: root.enabled && root.visible && MotionEnvironment.foreground && MotionEnvironment.tickersEnabled
    }
}

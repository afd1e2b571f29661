pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Cross-fades one content into another when `key` changes: the old one
// fades out, then the new one fades in rising `rise` pixels. Reduced motion
// fades only; outside the foreground the swap is instant.
Item {
    id: root

    // The content to show, as a component; a change of key swaps.
    property Component content
    property var key
    property real rise: 8
    // Qt alignment of the stacked children.
    property int alignment: Qt.AlignTop | Qt.AlignLeft
    readonly property Item currentItem: root._current
    property Item _current: null
    property Item _leaving: null
    property var _shownKey

    implicitWidth: root._current ? root._current.implicitWidth : 0
    implicitHeight: root._current ? root._current.implicitHeight : 0

    function place(item) {
        item.x = Qt.binding(() => (root.alignment & Qt.AlignHCenter) ? (root.width - item.width) / 2 : 0);
    }

    function swap() {
        if (root._current && root.key === root._shownKey)
            return;
        root._shownKey = root.key;
        if (root._leaving)
            root._leaving.destroy();
        root._leaving = root._current;
        root._current = root.content ? root.content.createObject(root) as Item : null;
        if (root._current)
            root.place(root._current);
        incoming.stop();
        outgoing.stop();
        const animate = MotionEnvironment.foreground && MotionEnvironment.tickersEnabled;
        if (!animate) {
            if (root._leaving)
                root._leaving.destroy();
            root._leaving = null;
            return;
        }
        const reduced = MotionEnvironment.reduced;
        if (root._current) {
            root._current.opacity = 0;
            incoming.target = root._current;
            incoming.reduced = reduced;
            incoming.start();
        }
        if (root._leaving) {
            outgoing.target = root._leaving;
            outgoing.duration = 120;
            outgoing.start();
        }
    }

    // The key and the content usually change together: swap once both have.
    onKeyChanged: settle.restart()
    Component.onCompleted: {
        // The first content shows at once.
        root._shownKey = root.key;
        root._current = root.content ? root.content.createObject(root) as Item : null;
        if (root._current)
            root.place(root._current);
        MotionEnvironment.track(incoming);
        MotionEnvironment.track(outgoing);
    }

    Timer {
        id: settle

        interval: 0
        onTriggered: root.swap()
    }
    // The incoming child waits for the outgoing one (120 of its 340 ms),
    // then enters on the shared entrance curve.
    SequentialAnimation {
        id: incoming

        property Item target: null
        property bool reduced: false

        PauseAnimation {
            duration: incoming.reduced ? 0 : 120
        }
        ParallelAnimation {
            NumberAnimation {
                target: incoming.target
                property: "opacity"
                from: 0
                to: 1
                duration: incoming.reduced ? 120 : 220
                easing.type: incoming.reduced ? Easing.Linear : Easing.BezierSpline
                easing.bezierCurve: MotionCurves.enter
            }
            NumberAnimation {
                target: incoming.target
                property: "y"
                from: incoming.reduced ? 0 : root.rise
                to: 0
                duration: incoming.reduced ? 120 : 220
                easing.type: incoming.reduced ? Easing.Linear : Easing.BezierSpline
                easing.bezierCurve: MotionCurves.enter
            }
        }
    }
    NumberAnimation {
        id: outgoing

        property: "opacity"
        to: 0
        easing.type: MotionEnvironment.reduced ? Easing.Linear : Easing.BezierSpline
        easing.bezierCurve: MotionCurves.exitReverse
        onFinished: {
            if (root._leaving)
                root._leaving.destroy();
            root._leaving = null;
        }
    }
    Connections {
        target: MotionEnvironment

        function onForegroundChanged() {
            if (MotionEnvironment.foreground)
                return;
            incoming.complete();
            outgoing.complete();
        }
    }
}

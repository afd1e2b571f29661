pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Turns each mouse-wheel step over a scroll view into a short animated
// scroll; steps add up while one is still moving. Touchpads keep the view's
// own scrolling.
WheelHandler {
    id: root

    required property Flickable flickable

    acceptedDevices: PointerDevice.Mouse
    target: null

    onWheel: event => {
        if (!MotionViews.isMouseWheel(event.pixelDelta, event.angleDelta)) {
            event.accepted = false;
            return;
        }
        const min = root.flickable.originY;
        const max = root.flickable.originY + Math.max(0, root.flickable.contentHeight - root.flickable.height);
        const delta = -event.angleDelta.y / 120 * 100;
        const animate = MotionEnvironment.tickersEnabled;
        const target = root.accumulator.step(root.flickable.contentY, delta, min, max, animate);
        if (isNaN(target))
            return;
        if (!animate) {
            move.stop();
            root.flickable.contentY = target;
            return;
        }
        move.to = target;
        move.restart();
    }

    property SmoothWheelState accumulator: SmoothWheelState {}
    property NumberAnimation move: NumberAnimation {
        target: root.flickable
        property: "contentY"
        duration: 140
        easing.type: Easing.OutCubic
        onFinished: root.accumulator.finished(root.move.to)
    }
}

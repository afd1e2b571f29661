pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Grows a status icon into view (0.6 to 1 over 220 ms) each time the slot
// goes from empty to shown; another icon in a shown slot keeps the running
// or finished scale. Without motion the icon is at full size at once. An
// empty slot takes no width.
Item {
    id: entrance

    property bool shown: false
    default property alias content: holder.data

    function _play() {
        if (MotionEnvironment.animate) {
            grow.restart();
        } else {
            grow.stop();
            holder.scale = 1;
        }
    }

    visible: entrance.shown
    implicitWidth: entrance.shown ? holder.childrenRect.width : 0
    implicitHeight: holder.childrenRect.height
    width: implicitWidth
    onShownChanged: if (entrance.shown) entrance._play()
    Component.onCompleted: if (entrance.shown) entrance._play()

    Item {
        id: holder

        objectName: "titleBarStatusEntrance.scale"
        width: entrance.width
        height: entrance.height
        transformOrigin: Item.Center
    }

    NumberAnimation {
        id: grow

        target: holder
        property: "scale"
        from: 0.6
        to: 1
        duration: 220
        easing.type: Easing.BezierSpline
        easing.bezierCurve: MotionCurves.enter
    }
}

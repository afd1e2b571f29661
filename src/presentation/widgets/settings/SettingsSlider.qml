pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T

// The settings kit's slider look: a 4-pixel track, accent blue before the
// round 8-pixel-radius thumb and FF0F1725 after it, greyed blue while
// disabled; no value indicator.
T.Slider {
    id: root

    readonly property color activeColor: root.enabled ? "#FF3D8BFF" : "#FF7088A8"
    readonly property color inactiveColor: "#FF0F1725"

    objectName: "settings-slider"
    implicitWidth: 200
    implicitHeight: 28
    padding: 14

    background: Item {
        x: root.leftPadding
        y: root.topPadding + root.availableHeight / 2 - 2
        width: root.availableWidth
        height: 4

        Rectangle {
            objectName: "settings-slider-inactive"
            anchors.fill: parent
            radius: 2
            color: root.inactiveColor
        }
        Rectangle {
            objectName: "settings-slider-active"
            width: root.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: root.activeColor
        }
    }

    handle: Rectangle {
        objectName: "settings-slider-thumb"
        x: root.leftPadding + root.visualPosition * root.availableWidth - width / 2
        y: root.topPadding + root.availableHeight / 2 - height / 2
        width: 16
        height: 16
        radius: 8
        color: root.activeColor
    }
}

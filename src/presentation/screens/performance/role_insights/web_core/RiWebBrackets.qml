import QtQuick

// Two corner brackets over a web stage: top left and bottom right. They
// take no pointer events.
Item {
    id: root

    property real inset: 12
    readonly property color bracketColor: "#3D8BFF"
    readonly property real arm: 16
    readonly property real stroke: 2

    Item {
        objectName: "riWebBrackets.topLeft"
        x: root.inset
        y: root.inset
        width: root.arm
        height: root.arm

        Rectangle {
            width: parent.width
            height: root.stroke
            color: root.bracketColor
        }
        Rectangle {
            width: root.stroke
            height: parent.height
            color: root.bracketColor
        }
    }
    Item {
        objectName: "riWebBrackets.bottomRight"
        x: root.width - root.inset - root.arm
        y: root.height - root.inset - root.arm
        width: root.arm
        height: root.arm

        Rectangle {
            y: parent.height - root.stroke
            width: parent.width
            height: root.stroke
            color: root.bracketColor
        }
        Rectangle {
            x: parent.width - root.stroke
            width: root.stroke
            height: parent.height
            color: root.bracketColor
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The profile's panel: a dark box holding its content inset on four sides.
// The content is laid out to the panel's width less the insets and gives the
// panel its height.
Rectangle {
    id: root

    property real leftInset: 24
    property real topInset: 20
    property real rightInset: 24
    property real bottomInset: 16
    default property alias content: body.data

    implicitWidth: body.childrenRect.width + root.leftInset + root.rightInset
    implicitHeight: body.height + root.topInset + root.bottomInset
    color: "#0A111B"
    radius: 2

    Item {
        id: body

        x: root.leftInset
        y: root.topInset
        width: Math.max(0, root.width - root.leftInset - root.rightInset)
        height: body.children.length > 0 ? body.children[0].implicitHeight : 0
    }
}

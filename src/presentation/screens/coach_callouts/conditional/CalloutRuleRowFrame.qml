pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The frame of one row in any callouts list: a full-height edge bar at the
// left, in the accent colour while the row is on and muted while it is off.
Item {
    id: frame

    property bool rowEnabled: true
    default property alias content: holder.data

    implicitWidth: 16 + holder.childrenRect.width
    implicitHeight: holder.childrenRect.height + 28

    Rectangle {
        objectName: "callout-row-edge-bar"
        width: 2
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: frame.rowEnabled ? "#FF3D8BFF" : "#FF7088A8"
    }
    Item {
        id: holder

        x: 16
        y: 14
        width: frame.width - 16
        height: childrenRect.height
    }
}

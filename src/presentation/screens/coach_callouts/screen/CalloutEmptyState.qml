pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The empty view of the editor's tabs: the standard empty state on a dark
// panel across the full width.
Rectangle {
    id: root

    property string title
    property string message

    objectName: "callout-empty-state"
    implicitWidth: emptyState.implicitWidth
    implicitHeight: emptyState.implicitHeight + 16
    color: "#FF0A111B"
    border.width: 1
    border.color: "#14FFFFFF"

    EmptyState {
        id: emptyState

        anchors.centerIn: parent
        width: parent.width
        title: root.title
        message: root.message
    }
}

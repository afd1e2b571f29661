import QtQuick

// A 1 px divider across its parent, or down it when vertical.
Rectangle {
    property bool vertical: false

    implicitWidth: vertical ? 1 : (parent ? parent.width : 0)
    implicitHeight: vertical ? (parent ? parent.height : 0) : 1
    color: "#14FFFFFF"
}

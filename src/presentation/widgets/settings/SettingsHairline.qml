import QtQuick

// The divider between the rows of a settings group.
Rectangle {
    objectName: "settings-hairline"
    height: 1
    color: "#14FFFFFF"
}

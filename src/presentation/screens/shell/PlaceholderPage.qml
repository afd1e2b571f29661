pragma ComponentBehavior: Bound
import QtQuick

// Stands in for a screen that is not built yet: shows the route it serves.
Item {
    id: root

    property string location: "/"

    Text {
        objectName: "placeholderLocation"
        Accessible.role: Accessible.StaticText
        Accessible.name: root.location
        anchors.centerIn: parent
        text: root.location
        color: "#8a93a6"
        font.pixelSize: 20
    }
}

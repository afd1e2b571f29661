pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The page's eyebrow and headline. Interim.
Item {
    id: root


    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        color: "#0A111B"
        radius: 2
    }
}

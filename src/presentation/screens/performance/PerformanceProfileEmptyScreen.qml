pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The no-data profile page. Interim.
Item {
    id: root

    property bool isNoData: true

    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        color: "#0A111B"
        radius: 2
    }
}

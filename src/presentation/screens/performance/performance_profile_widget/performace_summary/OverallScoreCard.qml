pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The overall score out of 10 with its band and meter. Interim.
Item {
    id: root

    property real score: 0
    property int matches: 0
    property string deltaText
    property var deltaPositive: undefined
    property bool showDelta: false

    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        color: "#0A111B"
        radius: 2
    }
}

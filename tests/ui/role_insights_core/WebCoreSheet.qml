import QtQuick
import Quorvalis.Ui

// A web core with its legend under it, framed by the brackets, on the
// panel's dark ground.
Rectangle {
    id: root

    property real coreSize: 680
    property RiWebBreath breath: null
    readonly property RiWebCore core: core
    readonly property RiWebLegend legend: legend

    color: "#0A111B"

    RiWebBrackets {
        anchors.fill: parent
    }
    Column {
        anchors.centerIn: parent
        spacing: 16

        RiWebCore {
            id: core

            anchors.horizontalCenter: parent.horizontalCenter
            size: root.coreSize
            breath: root.breath
        }
        RiWebLegend {
            id: legend

            width: 680
        }
    }
}

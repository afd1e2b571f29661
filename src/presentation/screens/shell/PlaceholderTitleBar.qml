pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Stands in for the custom title bar until the window chrome is built: the
// drag area, back, forward and home through the navigation history, and the
// window buttons (close runs the quit path).
Rectangle {
    id: bar

    required property Window window
    property NavigationHistory history: null
    property Router router: null

    height: 40
    color: "#070B12"

    component BarButton: Rectangle {
        id: button
        property string label
        property bool enabledState: true
        signal clicked
        width: 40
        height: bar.height
        color: area.containsMouse && button.enabledState ? "#141B27" : "transparent"
        opacity: button.enabledState ? 1 : 0.35
        Text {
            anchors.centerIn: parent
            text: button.label
            color: "#C5DCFF"
            font.pixelSize: 16
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.enabledState
            onClicked: button.clicked()
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: bar.window.startSystemMove()
        onDoubleClicked: bar.window.visibility === Window.Maximized ? bar.window.showNormal()
                                                                     : bar.window.showMaximized()
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 8
        BarButton {
            objectName: "titleBarBack"
            label: "\u2190"
            enabledState: bar.history !== null
            onClicked: bar.history.goBack()
        }
        BarButton {
            objectName: "titleBarForward"
            label: "\u2192"
            enabledState: bar.history !== null && bar.history.canGoForward
            onClicked: bar.history.goForward()
        }
        BarButton {
            objectName: "titleBarHome"
            label: "\u2302"
            enabledState: bar.history !== null
            onClicked: bar.history.goHome()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 12
            text: bar.router ? bar.router.location : ""
            color: "#8A93A6"
            font.pixelSize: 13
        }
    }

    Row {
        anchors.right: parent.right
        BarButton {
            objectName: "titleBarMinimize"
            label: "\u2013"
            onClicked: bar.window.showMinimized()
        }
        BarButton {
            objectName: "titleBarClose"
            label: "\u2715"
            onClicked: bar.window.close()
        }
    }
}

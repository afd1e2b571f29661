pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window

// The application window: 1440 x 900 design size, never smaller than
// 1280 x 800, on the design's near-black background.
Window {
    id: window

    width: 1440
    height: 900
    minimumWidth: 1280
    minimumHeight: 800
    color: "#02050A"
    title: qsTr("Quorvalis")
    visible: true

    PlaceholderPage {
        anchors.fill: parent
        location: "/login"
    }
}

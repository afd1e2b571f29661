// A page with a box for every anchor key, most of them far down a scrolled
// list; `lateKeys` are placed only when the test sets `lateShown`.
import QtQuick
import Quorvalis.Ui

Rectangle {
    id: page
    width: 1440
    height: 900
    color: "#FF707070"
    property var keys: []
    property var lateKeys: []
    property bool lateShown: false
    property int clicks: 0
    readonly property TourOverlayController controller: overlay.controller

    Flickable {
        objectName: "fixture.flick"
        anchors.fill: parent
        contentHeight: column.height
        Column {
            id: column
            width: parent.width
            spacing: 40
            Repeater {
                model: page.keys
                Rectangle {
                    required property string modelData
                    objectName: "anchor." + modelData
                    x: 200
                    width: 400
                    height: 60
                    color: "#FF3050C0"
                    TourAnchor.key: page.lateKeys.indexOf(modelData) >= 0 && !page.lateShown ? "" : modelData
                }
            }
        }
    }
    MouseArea {
        objectName: "fixture.clicks"
        x: 1200; y: 700; width: 200; height: 150
        onClicked: page.clicks++
    }
    TourOverlay {
        id: overlay
        objectName: "fixture.overlay"
        anchors.fill: parent
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Draws the router's current match: a top-level page on its own, or the
// main shell, whose tab branches stay alive while other pages show.
Item {
    id: outlet

    required property Router router
    property AppBarController appBar: null

    MainShell {
        objectName: "mainShell"
        anchors.fill: parent
        visible: outlet.router.inShell && outlet.router.error === ""
        router: outlet.router
        appBar: outlet.appBar
    }

    PlaceholderPage {
        objectName: "topLevelPage"
        anchors.fill: parent
        visible: !outlet.router.inShell && outlet.router.error === ""
        location: outlet.router.location
    }

    Text {
        objectName: "routerError"
        anchors.centerIn: parent
        visible: outlet.router.error !== ""
        text: outlet.router.error
        color: "#FF6B6B"
        font.pixelSize: 16
    }
}

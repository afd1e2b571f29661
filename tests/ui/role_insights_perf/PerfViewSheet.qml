import QtQuick
import Quorvalis.Ui

// The performance view as the panel lays it out, inside a scroll view, in
// the window's logical size stretched by the UI zoom.
Rectangle {
    id: root

    property real zoom: 1
    property alias view: view
    property alias flick: flick
    property bool withRoleCard: true

    color: "#04080E"
    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Item {
        id: page

        width: root.width / root.zoom
        height: root.height / root.zoom
        scale: root.zoom
        transformOrigin: Item.TopLeft

        Flickable {
            id: flick

            objectName: "sheet-flick"
            anchors.fill: parent
            contentWidth: width
            contentHeight: view.y + view.height + 24

            RoleInsightsPerfView {
                id: view

                objectName: "perf-view"
                x: 24
                y: 24
                width: Math.min(1460, page.width - 48)
                height: implicitHeight
                roleCard: root.withRoleCard ? roleCardComponent : null
            }
        }
    }

    Component {
        id: roleCardComponent

        Rectangle {
            objectName: "role-card"
            implicitHeight: 420
            color: "#0B1320"
            border.color: "#1B2536"
        }
    }
}

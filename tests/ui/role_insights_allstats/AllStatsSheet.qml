import QtQuick
import Quorvalis.Ui

// The all-stats view as the panel lays it out, drawn at an interface zoom
// the way the shell draws the whole window: laid out at the logical size
// and scaled up to fill the window.
Rectangle {
    id: root

    property real zoom: 1
    property alias view: view

    color: AppColors.background

    Item {
        id: logical

        width: root.width / root.zoom
        height: root.height / root.zoom
        scale: root.zoom
        transformOrigin: Item.TopLeft
        onWidthChanged: AppScale.windowSize = Qt.size(logical.width, logical.height)
        onHeightChanged: AppScale.windowSize = Qt.size(logical.width, logical.height)

        RoleInsightsAllStatsView {
            id: view

            objectName: "allstats-view"
            x: 24
            y: 24
            width: Math.max(900, Math.min(1460, logical.width - 48))
            heightBudget: logical.height - 48
            role: 3
        }
    }
}

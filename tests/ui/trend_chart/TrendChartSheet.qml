import QtQuick
import Quorvalis.Ui

// The trend chart alone on the page background: at the top of the window,
// or standing on its bottom edge (atBottom), where a tooltip has no room
// below its dot.
Rectangle {
    id: sheet

    property var points: []
    property bool atBottom: false
    readonly property alias chart: chart

    color: AppColors.background
    onWidthChanged: AppScale.windowSize = Qt.size(sheet.width, sheet.height)
    onHeightChanged: AppScale.windowSize = Qt.size(sheet.width, sheet.height)

    TrendAnalysisChart {
        id: chart

        objectName: "chart"
        x: 24
        y: sheet.atBottom ? sheet.height - chart.height : 24
        width: sheet.width - 48
        height: chart.implicitHeight
        points: sheet.points
    }
}

import QtQuick
import Quorvalis.Ui

// The benchmark explorer over an empty page, as the profile holds it.
Rectangle {
    id: sheet

    readonly property alias explorer: explorer

    color: AppColors.background
    onWidthChanged: AppScale.windowSize = Qt.size(sheet.width, sheet.height)
    onHeightChanged: AppScale.windowSize = Qt.size(sheet.width, sheet.height)

    function show(request) {
        explorer.open(request);
    }

    BenchmarkExplorer {
        id: explorer

        objectName: "explorer"
    }
}

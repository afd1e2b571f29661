pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The hero panel's right column: the score and the benchmark bars of the
// tab's held document.
Item {
    id: root

    property pgaV3Document document
    // "VS <RANK>" or "VS BENCHMARK".
    property string title

    implicitHeight: panel.implicitHeight

    PgaDebriefHeroRightModel {
        id: model

        document: root.document
    }
    PgaV3BenchmarkPanel {
        id: panel

        objectName: "pga-bench-panel"
        width: root.width
        height: Math.max(panel.implicitHeight, root.height)
        scoreText: model.scoreText
        scoreLogic: model.scoreLogic
        title: root.title
        bars: model.bars
    }
}

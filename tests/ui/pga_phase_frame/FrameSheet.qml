import QtQuick
import Quorvalis.Ui

// The phase renderer alone on the page background, over a spec the test
// built, at a chosen inner width.
Rectangle {
    id: sheet

    property var spec: []
    property real innerWidth: 1000

    color: AppColors.background

    Flickable {
        anchors.fill: parent
        contentHeight: renderer.implicitHeight + 48
        clip: true

        PhaseViewRenderer {
            id: renderer
            objectName: "renderer"
            x: 24
            y: 24
            width: sheet.innerWidth
            spec: sheet.spec
        }
    }
}

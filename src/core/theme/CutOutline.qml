pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Quorvalis.Ui

// The cut-corner outline as a Shape, for outlines that animate or transform
// with the scene graph. Shapes strokes are centred, so the path is inset by
// half the stroke to keep it inside the edge. The geometry renderer of
// Qt 6.4 antialiases only with multisampling (OpenGL) or `antialiasing`
// (software renderer), so both are on.
Shape {
    id: root

    property real cutWidth: CutShapeBorder.themeCut.width
    property real cutHeight: CutShapeBorder.themeCut.height
    property color fillColor: "transparent"
    property color strokeColor: "transparent"
    property real strokeWidth: 0

    antialiasing: true
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4

    ShapePath {
        fillColor: root.fillColor
        strokeColor: root.strokeWidth > 0 ? root.strokeColor : "transparent"
        strokeWidth: root.strokeWidth
        joinStyle: ShapePath.MiterJoin

        PathSvg {
            path: CutShapeBorder.svgPath(Qt.rect(0, 0, root.width, root.height),
                                         Qt.size(root.cutWidth, root.cutHeight), root.strokeWidth / 2)
        }
    }
}

import QtQuick
import Quorvalis.Ui

// The breathing disc with the mark on the hub of a web. The breath repaints
// the painter directly; nothing here binds to its value.
Item {
    id: root

    // The side of the web square the core sits in.
    property real size: 0
    property RiWebBreath breath: null
    // The web's margin: its outer radius is size / 2 - margin.
    property real margin: root.paintSize / 6
    // A hostile size paints no texture larger than this.
    readonly property real paintSize: isFinite(root.size) && root.size > 0 ? Math.min(root.size, 2048) : 0
    readonly property RiPerfCorePainter painter: painter

    width: root.paintSize
    height: root.paintSize

    RiPerfCorePainter {
        id: painter

        objectName: "riWebCore.painter"
        anchors.centerIn: parent
        width: painter.extent
        height: painter.extent
        size: root.paintSize
        margin: root.margin
        breath: root.breath
    }
}

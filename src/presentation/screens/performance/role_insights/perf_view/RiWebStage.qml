import QtQuick
import Quorvalis.Ui

// A web beside its side column, with the legend under the web.
Item {
    id: root

    property real graphHeight: NaN
    property real sideWidth: 340
    // NaN for none.
    property real sideMinHeight: NaN
    // Each is created with the stage's `layout` as context.
    property Component wheel: null
    property Component side: null
    property Component overlay: null
    // radar, labelScale, sideWidth, leftPad, columnGap.
    readonly property var layout: ({ radar: 440, labelScale: 1, sideWidth: root.sideWidth, leftPad: 0,
            columnGap: 32 })

    implicitHeight: 500
}

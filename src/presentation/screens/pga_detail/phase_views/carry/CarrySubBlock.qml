import QtQuick
import Quorvalis.Ui

// A titled stat grid: bare ("carry.sub") or in a box ("carry.subCol").
Item {
    id: root

    required property var modelData
    property bool boxed: false
    readonly property real inset: boxed ? 12 : 0

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: body.implicitHeight + 2 * inset

    Rectangle {
        anchors.fill: parent
        visible: root.boxed
        radius: 2
        color: PhasePalette.color("cardFill")
        border.width: 1
        border.color: PhasePalette.color("hairline")
    }

    Column {
        id: body

        x: root.inset
        y: root.inset
        width: root.width - 2 * root.inset
        spacing: 8

        CarrySubHeader {
            width: parent.width
            text: root.modelData.title
        }
        CarryStatGrid {
            width: parent.width
            rows: root.modelData.rows
            columns: root.modelData.columns
            transparentCells: root.modelData.transparentCells
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The small cut-corner tile of the scroll-down and Back buttons: a rim of
// the edge colour one pixel wide around a card fill.
Item {
    id: root

    default property alias content: inner.data
    property color fill: AppColors.card
    property color edge: AppColors.outline

    implicitWidth: 32
    implicitHeight: 32

    CutShape {
        anchors.fill: parent
        cutWidth: 4
        cutHeight: 7
        fillColor: root.edge
    }
    CutShape {
        id: inner

        anchors.fill: parent
        anchors.margins: 1
        cutWidth: 4
        cutHeight: 7
        fillColor: root.fill
    }
}

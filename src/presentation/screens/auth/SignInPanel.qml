pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvalis.Ui

// The card around the Steam sign-in column: centred on the page, at most
// 440 px wide, scrolling when the window is too short for it.
Rectangle {
    id: root

    default property alias content: column.data
    readonly property real columnWidth: box.width - 2 * root.padding
    readonly property real padding: 32

    color: AppColors.background

    Flickable {
        id: scroller

        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentWidth: width
        contentHeight: Math.max(height, box.height + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Rectangle {
            id: box

            objectName: "sign-in-panel"
            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.contentHeight - height) / 2)
            width: Math.min(440, scroller.width)
            height: column.implicitHeight + 2 * root.padding
            color: AppColors.surface
            radius: 2

            Column {
                id: column

                x: root.padding
                y: root.padding
                width: root.columnWidth
            }
        }
    }
}

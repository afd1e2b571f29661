pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The dark panel around a block of the debrief, 16 px inside every edge.
// Its content is sized by the card's width; the card's height follows it.
Item {
    id: root

    default property alias content: inner.data

    implicitWidth: inner.childrenRect.width + 32
    implicitHeight: inner.childrenRect.height + 32

    Rectangle {
        objectName: "pgaCard.fill"
        anchors.fill: parent
        color: AppColors.card
        radius: 2
        border.width: 1
        border.color: AppColors.hairline
    }
    Item {
        id: inner

        x: 16
        y: 16
        width: Math.max(0, root.width - 32)
        height: Math.max(0, root.height - 32)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// When the key items were completed: under a hairline, the count and the
// first and last purchase times, then the timeline in a card.
Item {
    id: root

    property alias document: timeline.document
    readonly property int itemCount: timeline.itemCount

    implicitHeight: box.y + box.height

    PgaKeyItemTimelineModel {
        id: timeline

        availableWidth: Math.max(0, root.width - 40)
    }
    Rectangle {
        width: root.width
        height: 1
        color: AppColors.hairline
    }
    Item {
        id: header

        y: 19
        width: root.width
        height: Math.max(title.implicitHeight, summary.implicitHeight)

        PgaV3Label {
            id: title

            objectName: "keyItems.title"
            width: Math.min(implicitWidth, root.width / 2)
            text: timeline.title
        }
        PgaV3Label {
            id: summary

            objectName: "keyItems.summary"
            x: root.width - width
            width: Math.min(implicitWidth, root.width / 2)
            text: timeline.summary
        }
    }
    Rectangle {
        id: box

        objectName: "keyItems.box"
        y: header.y + header.height + 14
        width: root.width
        height: 18 + line.implicitHeight + 14
        color: AppColors.card
        radius: 2
        border.width: 1
        border.color: AppColors.hairline

        PgaKeyItemTimeline {
            id: line

            objectName: "keyItems.timeline"
            x: 20
            y: 18
            width: Math.max(0, root.width - 40)
            model: timeline
        }
    }
}

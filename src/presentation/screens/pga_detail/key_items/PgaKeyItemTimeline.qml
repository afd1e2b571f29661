pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The match-time axis from 00:00 to the end of the match with a tile per
// key item at its purchase time (collisions spread 54 px apart), the time
// under each tile and dashed markers at 10:00 and 30:00. Nothing shows for
// a match without duration or a width that fits no tile. Not clipped: a
// hovered tile's tooltip rises above it.
Item {
    id: root

    required property PgaKeyItemTimelineModel model
    readonly property real track: root.model.trackWidth

    implicitHeight: root.model.shown ? 86 : 0
    visible: root.model.shown

    // The axis ends' times, each centred over its end in a 32 px box.
    component EndTime: Text {
        required property real centre

        x: centre - 16
        width: 32
        horizontalAlignment: Text.AlignHCenter
        font: PgaV3TextStyles.number(AppColors.textMuted, 9).font
        color: AppColors.textMuted
    }

    EndTime {
        objectName: "keyItems.start"
        centre: 24
        text: "00:00"
    }
    EndTime {
        objectName: "keyItems.end"
        centre: root.track + 24
        text: root.model.durationText
    }
    Rectangle {
        objectName: "keyItems.axis"
        x: 24
        y: 44
        width: root.track
        height: 1
        color: AppColors.hairline
    }
    Repeater {
        model: [24, root.track + 24]

        Rectangle {
            required property real modelData

            x: modelData - 0.5
            y: 41
            width: 1
            height: 7
            color: AppColors.hairline
        }
    }
    Repeater {
        model: root.model.markers

        PgaDashedVLine {
            required property real modelData
            required property int index

            objectName: "keyItems.marker" + index
            x: modelData - 0.5
            y: 14
            width: 1
            height: 60
            color: AppColors.outline
        }
    }
    Repeater {
        objectName: "keyItems.tiles"
        model: root.model

        Item {
            id: slot

            required property int index
            required property string name
            required property real timeSeconds
            required property real itemId
            required property int count
            required property real tileX
            required property string timeText

            objectName: "keyItems.slot" + index
            x: slot.tileX
            y: 20
            width: 48
            height: 66
            z: tile.hovered ? 1 : 0

            PgaV3ItemTile {
                id: tile

                objectName: "keyItems.tile" + slot.index
                width: 48
                height: 48
                name: slot.name
                timeSeconds: slot.timeSeconds
                itemId: slot.itemId
                count: slot.count
            }
            Text {
                objectName: "keyItems.time" + slot.index
                y: 52
                width: 48
                horizontalAlignment: Text.AlignHCenter
                text: slot.timeText
                font: PgaV3TextStyles.number(AppColors.textMuted, 10).font
                color: AppColors.textMuted
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Kill participation: the ring, and the phase's kills, deaths and assists
// as three rows beside it, on the phase card surface.
Rectangle {
    id: root

    property var block: ({})
    readonly property var rows: root.block.rows ?? []

    implicitHeight: Math.max(ring.implicitHeight, column.implicitHeight) + 28
    color: AppColors.card
    radius: 2
    border.width: 1
    border.color: AppColors.hairline

    PhaseParticipationRing {
        id: ring

        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: ring.ringSize
        block: root.block.ring ?? ({})
    }
    Column {
        id: column

        x: ring.x + ring.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - column.x - 14)
        spacing: 4

        Repeater {
            model: root.rows.length

            delegate: Item {
                id: line

                required property int index
                readonly property var row: root.rows[line.index] ?? ({})

                objectName: "kp-row-" + line.index
                width: column.width
                implicitHeight: Math.max(label.implicitHeight, value.implicitHeight)

                StyledText {
                    id: label

                    anchors.left: parent.left
                    anchors.right: value.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: line.row.label ?? ""
                    textStyle: PgaV3TextStyles.label()
                    elide: Text.ElideRight
                }
                StyledText {
                    id: value

                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: line.row.value ?? ""
                    textStyle: PgaV3TextStyles.number(PhasePalette.color(line.row.color ?? ""))
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The level at a moment with its XP ring, the XP and the progress to the
// next level, on the phase card surface.
Rectangle {
    id: root

    property var block: ({})

    implicitHeight: Math.max(76, column.implicitHeight) + 28
    color: AppColors.card
    radius: 2
    border.width: 1
    border.color: AppColors.hairline

    Item {
        id: ringBox

        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 76
        height: 76

        PhaseRingPainter {
            objectName: "level-ring"
            anchors.fill: parent
            percent: root.block.ringPercent ?? 0
            stroke: 6
        }
        StyledText {
            objectName: "level-text"
            anchors.centerIn: parent
            text: root.block.level ?? ""
            textStyle: PgaV3TextStyles.numberLg(AppColors.textPrimary, 19)
        }
    }
    Column {
        id: column

        x: ringBox.x + ringBox.width + 14
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - column.x - 14)
        spacing: 4

        StyledText {
            width: column.width
            text: root.block.label ?? ""
            textStyle: PgaV3TextStyles.label()
            elide: Text.ElideRight
        }
        StyledText {
            objectName: "level-xp"
            width: column.width
            text: root.block.xp ?? ""
            textStyle: PgaV3TextStyles.number(AppColors.textPrimary)
            elide: Text.ElideRight
        }
        StyledText {
            objectName: "level-progress"
            visible: root.block.showProgress ?? false
            width: column.width
            text: root.block.progress ?? ""
            textStyle: DsType.small.withColor(AppColors.textBody)
            elide: Text.ElideRight
        }
    }
}

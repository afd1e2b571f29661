pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A participation share as a ring with its rounded percentage in the
// middle ("—" without a figure), and a caption to its right when there is
// one.
Item {
    id: root

    property var block: ({})
    readonly property real ringSize: root.block.size ?? 72

    implicitWidth: row.implicitWidth
    implicitHeight: root.ringSize

    Row {
        id: row

        spacing: 12

        Item {
            width: root.ringSize
            height: root.ringSize

            PhaseRingPainter {
                objectName: "participation-ring"
                anchors.fill: parent
                percent: root.block.percent ?? 0
                stroke: root.block.stroke ?? 7
            }
            StyledText {
                objectName: "participation-ring-text"
                anchors.centerIn: parent
                text: root.block.text ?? ""
                textStyle: PgaV3TextStyles.numberMd(AppColors.textPrimary)
            }
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            visible: text.length > 0
            width: Math.max(0, root.width - root.ringSize - 12)
            text: root.block.caption ?? ""
            textStyle: PgaV3TextStyles.label()
            elide: Text.ElideRight
        }
    }
}

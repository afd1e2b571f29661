import QtQuick
import Quorvalis.Ui

// Healing beside hero damage, healing first; a phase without healing dims
// the healing segment's content (not its border).
PhaseCardSurface {
    id: root

    property var block: ({})
    readonly property real segmentWidth: Math.max(0, (width - 2 * padding - 20) / 2)
    readonly property real segmentHeight: Math.max(healing.implicitHeight, damage.implicitHeight)

    component Segment: Rectangle {
        id: segment

        property alias value: figure.text
        property alias label: caption.text
        property color tint: AppColors.textPrimary
        property real contentOpacity: 1

        implicitHeight: content.implicitHeight + 20
        color: "transparent"
        border.color: AppColors.hairline
        border.width: 1
        radius: 2

        Column {
            id: content
            x: 10
            y: 10
            width: segment.width - 20
            spacing: 2
            opacity: segment.contentOpacity

            StyledText {
                id: figure
                width: Math.min(implicitWidth, parent.width)
                textStyle: PgaV3TextStyles.numberLg(segment.tint, 19)
            }
            PhaseSmallLabel {
                id: caption
                width: parent.width
            }
        }
    }

    PhaseSubHeader {
        width: parent.width
        heading: root.block.title ?? ""
    }
    Row {
        spacing: 20

        Segment {
            id: healing
            objectName: "phase-heal-segment"
            width: root.segmentWidth
            height: root.segmentHeight
            value: root.block.healing ?? "0"
            label: root.block.healingLabel ?? ""
            tint: PhasePalette.color(root.block.healingColor ?? "primary")
            contentOpacity: root.block.healingDimmed === true ? 0.55 : 1
        }
        Segment {
            id: damage
            objectName: "phase-dmg-segment"
            width: root.segmentWidth
            height: root.segmentHeight
            value: root.block.damage ?? "0"
            label: root.block.damageLabel ?? ""
        }
    }
}

import QtQuick
import Quorvalis.Ui

// Teamfight presence: the rounded figure with its "%", a 6-px bar filled to
// the clamped share, and the caption.
PhaseCardSurface {
    id: root

    property var block: ({})

    PhaseSubHeader {
        width: parent.width
        heading: root.block.title ?? ""
    }
    Row {
        objectName: "phase-tf-figure"
        spacing: 2

        StyledText {
            id: figure
            objectName: "phase-tf-number"
            text: root.block.figure ?? "\u2014"
            textStyle: PgaV3TextStyles.numberXl()
        }
        Text {
            anchors.baseline: figure.baseline
            text: "%"
            font: PgaV3TextStyles.numberLg(undefined, 17).font
            color: AppColors.textMuted
        }
    }
    Rectangle {
        objectName: "phase-tf-track"
        width: parent.width
        height: 6
        radius: 2
        clip: true
        color: AppColors.hairline

        Rectangle {
            objectName: "phase-tf-fill"
            width: parent.width * Math.max(0, Math.min(1, Number(root.block.fill) || 0))
            height: parent.height
            color: AppColors.accent
        }
    }
    PhaseSmallLabel {
        width: parent.width
        text: root.block.caption ?? ""
    }
}

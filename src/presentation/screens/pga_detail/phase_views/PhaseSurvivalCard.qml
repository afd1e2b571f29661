import QtQuick
import Quorvalis.Ui

// Deaths of a phase and what the player gave for them.
PhaseCardSurface {
    id: root

    property var block: ({})

    PhaseSubHeader {
        width: parent.width
        heading: root.block.title ?? ""
    }
    Row {
        spacing: 4

        StyledText {
            id: deaths
            objectName: "phase-survival-deaths"
            text: root.block.deaths ?? "0"
            textStyle: PgaV3TextStyles.numberXl()
        }
        Text {
            anchors.baseline: deaths.baseline
            text: "deaths"
            font: PgaV3TextStyles.numberLg(undefined, 17).font
            color: AppColors.textMuted
        }
    }
    Text {
        objectName: "phase-survival-caption"
        width: parent.width
        text: root.block.caption ?? ""
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        font.family: PgaV3TextStyles.body().font.family
        font.pixelSize: 12 * PgaV3TextStyles.textFactor
        font.weight: root.block.flawless === true ? Font.DemiBold : Font.Medium
        color: PhasePalette.color(root.block.captionColor ?? "body")
    }
}

import QtQuick
import Quorvalis.Ui

// Kills, deaths and assists of a phase, plain integers, top-aligned.
PhaseCardSurface {
    id: root

    property var block: ({})

    component Segment: Column {
        property alias value: figure.text
        property alias label: caption.text
        property color tint

        spacing: 2

        StyledText {
            id: figure
            textStyle: PgaV3TextStyles.numberLg(parent.tint)
        }
        PhaseSmallLabel {
            id: caption
        }
    }
    component Separator: Text {
        text: "/"
        leftPadding: 10
        rightPadding: 10
        font: PgaV3TextStyles.numberLg(undefined, 26).font
        color: AppColors.textMuted
    }

    PhaseSubHeader {
        width: parent.width
        heading: root.block.title ?? ""
    }
    Row {
        Segment {
            objectName: "phase-kda-kills"
            value: root.block.kills ?? "0"
            label: "KILLS"
            tint: PhasePalette.color(root.block.killsColor ?? "good")
        }
        Separator {}
        Segment {
            objectName: "phase-kda-deaths"
            value: root.block.deaths ?? "0"
            label: "DEATHS"
            tint: PhasePalette.color(root.block.deathsColor ?? "bad")
        }
        Separator {}
        Segment {
            objectName: "phase-kda-assists"
            value: root.block.assists ?? "0"
            label: "ASSISTS"
            tint: PhasePalette.color(root.block.assistsColor ?? "primary")
        }
    }
}

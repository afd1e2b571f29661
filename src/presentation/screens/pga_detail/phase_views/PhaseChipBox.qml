import QtQuick
import Quorvalis.Ui

// One stat chip. A muted chip is drawn at 55 % as one layer, so its border
// and fill fade together instead of showing through one another.
Rectangle {
    id: root

    property var chip: ({})
    readonly property bool muted: chip.muted === true

    implicitHeight: column.implicitHeight + 20
    color: AppColors.card
    border.color: PhasePalette.color(chip.borderColor ?? "hairline")
    border.width: 1
    radius: 2
    opacity: muted ? 0.55 : 1
    layer.enabled: muted

    Column {
        id: column
        x: 10
        y: 10
        width: root.width - 20
        spacing: 2

        StyledText {
            objectName: "phase-chip-value"
            width: Math.min(implicitWidth, parent.width)
            text: root.chip.value ?? ""
            textStyle: PgaV3TextStyles.numberLg(PhasePalette.color(root.chip.figureColor ?? "primary"), 19)
        }
        PhaseSmallLabel {
            objectName: "phase-chip-label"
            width: parent.width
            text: root.chip.label ?? ""
        }
        StyledText {
            objectName: "phase-chip-detail"
            visible: root.chip.hasDetail === true
            width: parent.width
            text: root.chip.detail ?? ""
            textStyle: DsType.smallTabular
            forcedColor: AppColors.textBody
            elide: Text.ElideRight
        }
    }
}

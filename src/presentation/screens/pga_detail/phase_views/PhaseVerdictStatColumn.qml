import QtQuick
import Quorvalis.Ui

// One figure of a lane result over its label, each on one line, cut with an
// ellipsis when the row gives it less than its natural width.
Column {
    id: root

    property string value
    property string label
    readonly property real naturalWidth: Math.max(valueText.implicitWidth, labelText.implicitWidth)

    spacing: 2

    Text {
        id: valueText
        objectName: "phase-verdict-stat-value"
        width: root.width
        text: root.value
        font: PgaV3TextStyles.numberMd().font
        color: AppColors.textPrimary
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PhaseSmallLabel {
        id: labelText
        width: root.width
        text: root.label
    }
}

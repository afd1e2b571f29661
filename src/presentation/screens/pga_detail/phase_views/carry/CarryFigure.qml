import QtQuick
import Quorvalis.Ui

// A figure in tabular monospace type, cut at the width it is given.
StyledText {
    property string colorRole: "primary"

    textStyle: PgaV3TextStyles.number(PhasePalette.color(colorRole))
    elide: Text.ElideRight
    maximumLineCount: 1
}

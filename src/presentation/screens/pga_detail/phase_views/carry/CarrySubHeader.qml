import QtQuick
import Quorvalis.Ui

// The small wide-spaced heading of a carry block; the text comes upper-cased.
Text {
    font.family: PgaV3TextStyles.numberMd().font.family
    font.pixelSize: 10 * PgaV3TextStyles.textFactor
    font.weight: Font.DemiBold
    font.letterSpacing: 1.4
    color: PhasePalette.color("body")
    elide: Text.ElideRight
}

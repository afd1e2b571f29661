import QtQuick
import Quorvalis.Ui

// A small upper-case caption under or over a carry figure.
Text {
    property bool strong: false

    font.family: PgaV3TextStyles.numberMd().font.family
    font.pixelSize: 10 * PgaV3TextStyles.textFactor
    font.weight: strong ? Font.DemiBold : Font.Medium
    font.letterSpacing: 0.8
    color: PhasePalette.color("body")
    wrapMode: Text.Wrap
    maximumLineCount: 3
    elide: Text.ElideRight
}

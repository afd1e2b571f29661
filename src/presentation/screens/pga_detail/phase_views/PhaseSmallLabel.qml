import QtQuick
import Quorvalis.Ui

// A card's small label under a figure; the factories hand it upper-cased.
StyledText {
    textStyle: PgaV3TextStyles.label()
    forcedColor: AppColors.textBody
    elide: Text.ElideRight
    maximumLineCount: 1
}

import QtQuick
import Quorvalis.Ui

// The small capitals heading of a phase block.
StyledText {
    property string heading

    text: heading.toUpperCase()
    textStyle: PgaV3TextStyles.label()
    forcedColor: AppColors.textBody
    elide: Text.ElideRight
}

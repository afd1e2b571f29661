import QtQuick
import Quorvalis.Ui

// The italic muted line a block shows in place of figures it does not have.
Text {
    font.family: PgaV3TextStyles.body().font.family
    font.pixelSize: PgaV3TextStyles.body().font.pixelSize
    font.italic: true
    color: AppColors.textMuted
    wrapMode: Text.Wrap
}

import QtQuick
import Quorvalis.Ui

// A small upper-case heading inside a card, closer to what follows it.
Item {
    id: root

    property string text

    implicitWidth: heading.implicitWidth
    implicitHeight: heading.implicitHeight + 10 + 4

    Text {
        id: heading
        y: 10
        text: root.text.toUpperCase()
        font.family: PgaV3TextStyles.numberMd().font.family
        font.pixelSize: 10 * PgaV3TextStyles.textFactor
        font.weight: Font.DemiBold
        font.letterSpacing: 1.4
        color: AppColors.textBody
    }
}

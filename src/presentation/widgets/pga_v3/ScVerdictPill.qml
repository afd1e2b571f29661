import QtQuick
import Quorvalis.Ui

// A verdict's word in an outlined box of its colour.
Rectangle {
    id: root

    property string label
    property color verdictColor

    implicitWidth: word.implicitWidth + 12
    implicitHeight: word.implicitHeight + 4
    color: "transparent"
    radius: 2
    border.width: 1
    border.color: root.verdictColor

    Text {
        id: word
        anchors.centerIn: parent
        text: root.label.toUpperCase()
        font.family: PgaV3TextStyles.numberMd().font.family
        font.pixelSize: 10 * PgaV3TextStyles.textFactor
        font.bold: true
        font.letterSpacing: 0.88
        color: root.verdictColor
    }
}

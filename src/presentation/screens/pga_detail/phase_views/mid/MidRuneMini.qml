import QtQuick
import Quorvalis.Ui

// One small rune count: the figure, then its label.
Rectangle {
    id: root

    property string label
    property string value

    implicitHeight: figure.implicitHeight + 12
    color: PhasePalette.color("cardFill")
    border.width: 1
    border.color: PhasePalette.color("hairline")
    radius: 2

    StyledText {
        id: figure
        objectName: "mid-rune-mini-value"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width - 20)
        text: root.value
        elide: Text.ElideRight
        textStyle: PgaV3TextStyles.number(PhasePalette.color("primary"), 12)
    }
    StyledText {
        x: figure.x + figure.width + 6
        width: Math.max(0, root.width - x - 10)
        anchors.baseline: figure.baseline
        text: root.label
        elide: Text.ElideRight
        textStyle: PgaV3TextStyles.label()
        forcedColor: PhasePalette.color("body")
    }
}

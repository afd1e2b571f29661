pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A team pill: the label in upper case, text and outline in the variant's
// colour.
Item {
    id: root

    property string label
    property int variant: PgaV3PillVariant.Win
    readonly property color tone: PgaV3BadgeLook.pillColour(root.variant)

    implicitWidth: caption.implicitWidth + 12
    implicitHeight: caption.implicitHeight + 6

    Rectangle {
        objectName: "pgaPill.outline"
        anchors.fill: parent
        color: "transparent"
        radius: 2
        border.width: 1
        border.color: root.tone
    }
    StyledText {
        id: caption

        x: 6
        y: 3
        text: root.label.toUpperCase()
        textStyle: PgaV3TextStyles.pill(root.tone)
    }
}

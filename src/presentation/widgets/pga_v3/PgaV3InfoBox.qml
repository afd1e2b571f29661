pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "How you are scored": the caption over the explanation, in the panel look.
Item {
    id: root

    property string body

    implicitWidth: Math.max(caption.implicitWidth, explanation.implicitWidth) + 28
    implicitHeight: column.implicitHeight + 22

    Rectangle {
        anchors.fill: parent
        color: AppColors.card
        radius: 2
        border.width: 1
        border.color: AppColors.hairline
    }
    Column {
        id: column

        x: 14
        y: 11
        width: Math.max(0, root.width - 28)
        spacing: 6

        PgaV3Label {
            id: caption

            width: column.width
            text: "How you are scored"
        }
        StyledText {
            id: explanation

            objectName: "pgaInfoBox.body"
            width: column.width
            wrapMode: Text.Wrap
            text: root.body
            textStyle: PgaV3TextStyles.body()
        }
    }
}

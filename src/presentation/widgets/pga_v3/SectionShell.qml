import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// The frame of a scorecard section: its title and description over a
// hairline, then the section's content at the full width.
Column {
    id: root

    property string title
    property string description
    default property alias content: body.data

    spacing: 0

    RowLayout {
        width: root.width
        spacing: 16

        Text {
            objectName: "sc-section-title"
            Layout.alignment: Qt.AlignBottom
            text: root.title
            font.family: PgaV3TextStyles.numberLg().font.family
            font.pixelSize: 20 * PgaV3TextStyles.textFactor
            font.bold: true
            color: AppColors.textPrimary
        }
        StyledText {
            objectName: "sc-section-description"
            Layout.alignment: Qt.AlignBottom
            Layout.fillWidth: true
            bottomPadding: 3
            text: root.description
            elide: Text.ElideRight
            textStyle: DsType.small
            forcedColor: AppColors.textMuted
        }
    }
    Item {
        width: 1
        height: 10
    }
    Rectangle {
        width: root.width
        height: 1
        color: AppColors.hairline
    }
    Item {
        width: 1
        height: 16
    }
    Column {
        id: body
        width: root.width
    }
}

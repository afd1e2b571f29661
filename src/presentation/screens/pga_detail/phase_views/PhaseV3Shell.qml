import QtQuick
import Quorvalis.Ui

// One phase panel: the kicker and the title on one baseline, a hairline under
// them, then the panel's blocks. The title takes the width the kicker leaves
// and wraps there, so a long title never pushes the kicker out.
Rectangle {
    id: root

    property string kicker
    property string title
    default property alias content: body.data
    readonly property real padding: 18

    implicitHeight: column.implicitHeight + 2 * padding
    color: AppColors.surface
    border.color: AppColors.hairline
    border.width: 1
    radius: 2
    clip: true

    Column {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding

        Item {
            id: header
            width: parent.width
            implicitHeight: Math.max(kickerText.y + kickerText.implicitHeight, titleText.y + titleText.implicitHeight)

            StyledText {
                id: kickerText
                objectName: "phase-shell-kicker"
                y: Math.max(0, titleText.baselineOffset - kickerText.baselineOffset)
                width: Math.min(implicitWidth, header.width)
                text: root.kicker
                textStyle: PgaV3TextStyles.label()
                elide: Text.ElideRight
            }
            Text {
                id: titleText
                objectName: "phase-shell-title"
                x: kickerText.width + 12
                y: Math.max(0, kickerText.baselineOffset - titleText.baselineOffset)
                width: Math.max(0, header.width - x)
                text: root.title
                wrapMode: Text.Wrap
                font: PgaV3TextStyles.numberLg(undefined, 18).font
                color: AppColors.textPrimary
            }
        }
        Item {
            width: 1
            height: 10
        }
        Rectangle {
            objectName: "phase-shell-rule"
            width: parent.width
            height: 1
            color: AppColors.hairline
        }
        Item {
            width: 1
            height: 14
        }
        Column {
            id: body
            objectName: "phase-shell-body"
            width: parent.width
        }
    }
}

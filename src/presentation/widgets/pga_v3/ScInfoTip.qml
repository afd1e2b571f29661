import QtQuick
import QtQuick.Controls
import Quorvalis.Ui

// An info mark that explains a stat in a tooltip above it while hovered.
Item {
    id: root

    property string message

    implicitWidth: 11
    implicitHeight: 11

    ScInfoIcon {
        anchors.fill: parent
        color: AppColors.textMuted
    }

    HoverHandler {
        id: hover
    }

    ToolTip {
        id: tip
        objectName: "sc-info-tooltip"
        visible: hover.hovered && root.message !== ""
        // About the desktop tooltips' own rest before showing.
        delay: 500
        y: -height - 4
        padding: 8
        contentItem: Text {
            text: root.message
            wrapMode: Text.Wrap
            font.family: DsType.body.font.family
            font.pixelSize: 10 * PgaV3TextStyles.textFactor
            lineHeight: 1.35
            color: AppColors.textPrimary
        }
        background: Rectangle {
            color: AppColors.withOpacity(AppColors.card, 1)
            radius: 2
            border.width: 1
            border.color: AppColors.hairline
        }
    }
}

import QtQuick
import Quorvalis.Ui

// A small boxed caption of the lesson banners: an optional figure (a
// moment's time) before the text; a danger moment is framed in red.
Rectangle {
    id: root

    property string text
    property string figure
    property bool danger: false

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    width: root.implicitWidth
    height: root.implicitHeight
    radius: 2
    color: Qt.rgba(AppColors.background.r, AppColors.background.g, AppColors.background.b, 0.85)
    border.width: 1
    border.color: root.danger ? AppColors.negative : AppColors.outline

    Row {
        id: row

        anchors.centerIn: parent

        StyledText {
            objectName: "lessonTagFigure"
            visible: root.figure !== ""
            text: root.figure + " \u00b7 "
            textStyle: PgaV3TextStyles.number(root.danger ? AppColors.negative : AppColors.textPrimary, 10)
        }
        StyledText {
            objectName: "lessonTagText"
            text: root.text
            textStyle: AppTextStyles.chip.withPixelSize(10).withColor(AppColors.textMuted)
        }
    }
}

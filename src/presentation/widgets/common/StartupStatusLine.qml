pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The coach's start-up status without its log dressing, on one line.
StyledText {
    id: root

    property string rawText
    readonly property string plain: StartupStatusLineText.plain(root.rawText)

    objectName: "startup-status-line"
    visible: root.plain.length > 0
    text: root.plain
    textStyle: DsType.small
    color: AppColors.textBody
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.NoWrap
    elide: Text.ElideRight
    maximumLineCount: 1
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The coach's quote header: the glowing mark, the eyebrow and a status,
// with an evidence line below.
Column {
    id: root

    property string status
    property string evidence

    spacing: 8

    Row {
        spacing: 8

        QuorvalisMark {
            size: 20
            color: AppColors.accent
            glow: true
        }
        Column {
            StyledText {
                text: "QUORVALIS COACH"
                textStyle: DsType.eyebrow(AppColors.accent)
            }
            StyledText {
                visible: root.status.length > 0
                width: Math.min(implicitWidth, root.width > 0 ? root.width - 28 : implicitWidth)
                text: root.status
                textStyle: DsType.small
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    StyledText {
        objectName: "coach-line-evidence"
        visible: root.evidence.length > 0
        width: root.width > 0 ? root.width : implicitWidth
        wrapMode: Text.Wrap
        text: root.evidence
        textStyle: DsType.body
    }
}

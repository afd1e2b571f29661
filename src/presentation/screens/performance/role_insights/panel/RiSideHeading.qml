pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A role card panel's heading: the eyebrow with an optional tag at its end,
// the title under it.
Column {
    id: root

    property string eyebrow
    property string title
    // No tag when empty.
    property string tagText
    property bool tagNumeric: false
    property int tagTone: PerfTone.neutral

    spacing: 4

    Item {
        width: root.width
        height: Math.max(eyebrowText.implicitHeight, tag.visible ? tag.implicitHeight : 0)

        PerfEyebrow {
            id: eyebrowText

            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - (tag.visible ? tag.implicitWidth + 8 : 0))
            text: root.eyebrow
        }
        PerfTag {
            id: tag

            objectName: "riSideHeading.tag"
            visible: root.tagText.length > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.tagText
            numeric: root.tagNumeric
            tone: root.tagTone
        }
    }
    StyledText {
        width: root.width
        text: root.title
        textStyle: AppTextStyles.titleAt(1)
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The heading row at the top of each tab: the title over the subtitle,
// then 12 design pixels and the trailing view (the tab's add buttons).
Item {
    id: root

    property string title
    property string subtitle
    property Item trailing: null

    objectName: "callout-section-header"
    implicitWidth: texts.implicitWidth + (root.trailing ? 12 + root.trailing.implicitWidth : 0)
    implicitHeight: Math.max(texts.implicitHeight, root.trailing ? root.trailing.implicitHeight : 0)

    onTrailingChanged: if (root.trailing) root.trailing.parent = trailingHolder

    Column {
        id: texts

        anchors.left: parent.left
        anchors.right: trailingHolder.left
        anchors.rightMargin: root.trailing ? 12 : 0
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        StyledText {
            objectName: "callout-section-header.title"
            width: parent.width
            textStyle: AppTextStyles.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: root.title
            Accessible.role: Accessible.Heading
            Accessible.name: root.title
        }
        StyledText {
            objectName: "callout-section-header.subtitle"
            visible: root.subtitle !== ""
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: root.subtitle
        }
    }
    Item {
        id: trailingHolder

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.trailing ? root.trailing.implicitWidth : 0
        height: root.trailing ? root.trailing.implicitHeight : 0
    }

    Component.onCompleted: root.trailingChanged()
}

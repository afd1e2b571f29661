pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The animated frame of every framed dialog: the surface enters with a short
// Reveal each time the dialog opens, with the body inside the padding and an
// optional close button in the top-right corner.
Item {
    id: root

    default property alias body: bodyHolder.data
    property real frameWidth: AppTheme.dialogWidth
    property real horizontalPadding: AppTheme.dialogHorizontalPadding
    property real verticalPadding: AppTheme.dialogVerticalPadding
    property Item closeButton: null
    property real closeButtonTop: AppTheme.dialogCloseButtonTop
    property real closeButtonRight: AppTheme.dialogCloseButtonRight

    implicitWidth: root.frameWidth
    implicitHeight: surface.height

    Reveal {
        width: root.frameWidth
        height: surface.height
        delay: 0
        rise: 8
        duration: 220
        animate: true
        replayOnEntrance: true

        Rectangle {
            id: surface

            objectName: "ds-dialog-surface"
            width: root.frameWidth
            height: bodyHolder.childrenRect.height + 2 * root.verticalPadding
            color: AppColors.card
            radius: AppTheme.dialogSurfaceRadius

            Item {
                id: bodyHolder

                x: root.horizontalPadding
                y: root.verticalPadding
                width: parent.width - 2 * root.horizontalPadding
                height: childrenRect.height
            }

            Item {
                objectName: "ds-dialog-close"
                visible: root.closeButton !== null
                width: root.closeButton ? root.closeButton.width : 0
                height: root.closeButton ? root.closeButton.height : 0
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: root.closeButtonTop
                anchors.rightMargin: root.closeButtonRight
                children: root.closeButton ? [root.closeButton] : []
            }
        }
    }
}

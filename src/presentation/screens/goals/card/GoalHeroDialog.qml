pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// A hero's portrait and name in a framed dark panel, over the page; the
// cross in the corner closes it.
T.Popup {
    id: root

    property string iconPath
    property string heroName
    // Centred on a desktop-wide window, left-aligned otherwise.
    readonly property bool wide: (parent ? parent.width : 0) >= 1200

    objectName: "goalHeroDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    padding: 48
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    T.Overlay.modal: Rectangle {
        color: "#C704080E"
    }

    background: Rectangle {
        color: AppColors.card
        border.width: 1
        border.color: AppColors.frameBorder
    }

    Column {
        spacing: 24

        HeroPortrait {
            objectName: "goalHeroDialog.portrait"
            anchors.horizontalCenter: root.wide ? parent.horizontalCenter : undefined
            size: AppDimensions.heroDialogAvatarSize
            iconPath: root.iconPath
        }
        StyledText {
            objectName: "goalHeroDialog.name"
            width: AppDimensions.heroDialogAvatarSize
            horizontalAlignment: root.wide ? Text.AlignHCenter : Text.AlignLeft
            text: root.heroName
            textFormat: Text.PlainText
            textStyle: AppTextStyles.emptyStateTitle
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
    DialogCloseButton {
        parent: root.background
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        onClicked: root.close()
    }
}

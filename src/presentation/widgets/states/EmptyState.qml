pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The product mark, a title, a short explanation and, when both a label and
// an action are given, a primary button.
Item {
    id: root

    property string title
    property string message
    property string actionLabel
    // Whether the screen handles `action`; the button shows only with a
    // label as well.
    property bool actionable: false
    readonly property bool hasAction: root.actionLabel.length > 0 && root.actionable

    signal action

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column

        anchors.centerIn: parent

        QuorvalisMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 48
            color: AppColors.textMuted
        }
        Item {
            width: 1
            height: 16
        }
        StyledText {
            objectName: "empty-state-title"
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            textStyle: DsType.title
        }
        Item {
            width: 1
            height: 8
        }
        StyledText {
            objectName: "empty-state-message"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 280)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.message
            textStyle: DsType.body
        }
        Item {
            visible: root.hasAction
            width: 1
            height: 24
        }
        CustomButton {
            objectName: "empty-state-action"
            visible: root.hasAction
            anchors.horizontalCenter: parent.horizontalCenter
            variant: ButtonStyles.Filled
            size: ButtonStyles.Large
            backgroundColor: AppColors.textPrimary
            textColor: AppColors.background
            // The control style carries a colour of its own; the label takes
            // the button's foreground.
            textStyle: AppTextStyles.control.withColor(AppColors.background)
            text: root.actionLabel
            action: root.hasAction ? () => root.action() : null
        }
    }
}

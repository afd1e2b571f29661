pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The dialogs, the snack bar and hover tooltips at both window edges, with
// the root's hosts as the application mounts them.
Rectangle {
    id: sheet

    property DialogResult lastResult: null

    width: 1440
    height: 900
    color: AppColors.background

    function openCustom() {
        sheet.lastResult = DialogService.show(customDialog, {});
    }
    function openStrict() {
        sheet.lastResult = DialogService.show(strictDialog, {});
    }

    Component {
        id: customDialog

        CustomDialog {
            id: dialog

            title: "Log out of Quorvalis?"
            text: "You will need to sign in with Steam again to see your coaching."
            actions: [
                CustomButton {
                    variant: ButtonStyles.Text
                    text: "Cancel"
                    action: function () { dialog.finish(false); }
                },
                CustomButton {
                    objectName: "customDialog.logOut"
                    text: "Log out"
                    action: function () { dialog.finish(true); }
                }
            ]
        }
    }

    Component {
        id: strictDialog

        NonDismissibleDialog {
            id: strict

            title: "Allow file access"
            message: "Quorvalis needs to write one file into your Dota 2 folder."
            actions: [
                CustomButton {
                    objectName: "strict.allow"
                    text: "Allow"
                    action: function () { strict.finish("allow"); }
                }
            ]
        }
    }

    Component {
        id: tipContent

        StyledText {
            text: "Win rate 54.2 %"
            textStyle: AppTextStyles.hoverTooltipTitle
        }
    }

    CustomHoverContainer {
        objectName: "hover.topLeft"
        x: 0
        y: 40
        tooltipContent: tipContent

        Rectangle {
            width: 60
            height: 30
            color: AppColors.card
        }
    }

    CustomHoverContainer {
        objectName: "hover.bottomRight"
        x: sheet.width - 60
        y: sheet.height - 60
        tooltipContent: tipContent

        Rectangle {
            width: 60
            height: 30
            color: AppColors.card
        }
    }

    DialogHost {
        anchors.fill: parent
    }

    SnackBarHost {
        anchors.fill: parent
    }
}

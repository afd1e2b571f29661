pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Delete my data": the data-deletion page of the legal pages, and the
// typed-phrase dialog that signs out and clears this computer's cached
// account data. The row does not wait for the dialog.
SettingsRow {
    id: row

    readonly property AccountDataRowsController controller: AccountDataRowsController {}
    readonly property Component dialog: Component {
        DeleteDataConfirmationDialog {}
    }

    objectName: "settings.deleteMyData"
    label: "Delete my data"
    descriptionView: Column {
        width: parent ? parent.width : implicitWidth
        spacing: 4

        StyledText {
            objectName: "deleteMyData.description"
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: "Signs you out and removes your cached account data from this computer. To delete your account and its data, use Delete my account."
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CustomButton {
            objectName: "deleteMyData.review"
            text: "Review deletion"
            variant: ButtonStyles.Text
            size: ButtonStyles.Small
            textColor: "#FF3D8BFF"
            horizontalPadding: 0
            action: () => row.controller.reviewDeletion()
        }
    }
    trailing: CustomButton {
        objectName: "deleteMyData.open"
        text: "Delete data"
        variant: ButtonStyles.Outlined
        size: ButtonStyles.Small
        action: () => {
            row.controller.prepareDialog();
            DialogService.show(row.dialog, {});
        }
    }

    Component.onDestruction: row.controller.close()
}

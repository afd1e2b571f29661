import QtQuick
import Quorvalis.Ui

// Deleting the account: the backend's deletion, then sign-out and the
// sign-in page.
DeleteConfirmationDialog {
    objectName: "deleteAccountDialog"
    kind: DeleteConfirmationController.Account
    eyebrow: "ACCOUNT"
    title: "Delete your account?"
    body: "This will permanently delete your account and all associated data. This action cannot be undone."
    fieldLabel: "Type DELETE MY ACCOUNT to confirm"
}

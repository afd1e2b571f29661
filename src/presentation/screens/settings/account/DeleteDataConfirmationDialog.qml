import QtQuick
import Quorvalis.Ui

// Signing out with this computer's cached account data removed; the account
// itself stays, which the body says.
DeleteConfirmationDialog {
    objectName: "deleteDataDialog"
    kind: DeleteConfirmationController.Data
    eyebrow: "YOUR DATA"
    title: "Delete your data?"
    body: "This signs you out and removes your cached account data from this computer. Your account and its online data are not deleted; use Delete my account for that."
    fieldLabel: "Type DELETE MY DATA to confirm"
}

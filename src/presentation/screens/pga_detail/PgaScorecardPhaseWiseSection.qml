import QtQuick
import Quorvalis.Ui

// The scorecard's last section: the phase breakdown under the heading of the
// role the player played. The role's phase panels join inside it.
SectionShell {
    id: root

    property pgaV3Document document
    readonly property string roleKey: model.roleKey

    title: model.title
    description: model.subtitle

    PgaPhaseWiseModel {
        id: model
        document: root.document
    }
}

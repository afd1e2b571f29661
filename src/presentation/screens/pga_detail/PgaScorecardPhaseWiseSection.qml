import QtQuick
import Quorvalis.Ui

// The scorecard's last section: the phase breakdown under the heading of the
// role the player played, its three panels drawn from the role view's data.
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

    PhaseViewRenderer {
        objectName: "phase-view"
        width: root.width
        spec: model.spec
    }
}

import QtQuick
import Quorvalis.Ui

// The scorecard's role-specific section: the role's own metrics as cards in
// the 12-column role grid. A record with nothing to show hides the section,
// title included.
SectionShell {
    id: root

    property pgaV3Document document

    visible: model.shown
    height: model.shown ? implicitHeight : 0
    title: model.title
    description: model.description

    PgaRoleSectionModel {
        id: model
        document: root.document
    }

    ScRoleGrid {
        objectName: "sc-role-grid"
        width: parent.width
        cards: model.cards
    }
}

import QtQuick
import Qt.labs.qmlmodels
import Quorvalis.Ui

// The shared cards of the phase panels, by kind.
// Each choice draws one kind: width: parent.width; height: parent.height,
// with its own implicitHeight (see PhaseLeafBlock).
DelegateChooser {
    role: "kind"

    DelegateChoice {
        roleValue: "verdictCard"
        PhaseVerdictCard {
            required property var modelData
            objectName: "phase-verdict-card"
            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "kdaCard"
        PhaseKdaCard {
            required property var modelData
            objectName: "phase-kda-card"
            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "tfCard"
        PhaseTfCard {
            required property var modelData
            objectName: "phase-tf-card"
            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "survivalCard"
        PhaseSurvivalCard {
            required property var modelData
            objectName: "phase-survival-card"
            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "dmgHealCard"
        PhaseDmgHealCard {
            required property var modelData
            objectName: "phase-dmg-heal-card"
            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "chipRow"
        PhaseChipRow {
            required property var modelData
            objectName: "phase-chip-row"
            width: parent.width
            height: parent.height
            block: modelData
        }
    }
}

import QtQuick
import Qt.labs.qmlmodels
import Quorvalis.Ui

// The shared graphic blocks of the phase panels, by kind.
// Each choice draws one kind: width: parent.width; height: parent.height,
// with its own implicitHeight (see PhaseLeafBlock).
DelegateChooser {
    role: "kind"

    DelegateChoice {
        roleValue: "visionBar"
        delegate: PhaseVisionBar {
            required property var modelData

            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "participationRing"
        delegate: PhaseParticipationRing {
            required property var modelData

            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "kpCard"
        delegate: PhaseKpCard {
            required property var modelData

            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "levelBlock"
        delegate: PhaseLevelBlock {
            required property var modelData

            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "diffBar"
        delegate: PhaseDiffBar {
            required property var modelData

            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "buybackTimeline"
        delegate: PhaseBuybackTimeline {
            required property var modelData

            width: parent.width
            height: parent.height
            block: modelData
        }
    }
    DelegateChoice {
        roleValue: "buybackLegend"
        delegate: PhaseBuybackLegend {
            required property var modelData

            width: parent.width
            height: parent.height
            block: modelData
        }
    }
}

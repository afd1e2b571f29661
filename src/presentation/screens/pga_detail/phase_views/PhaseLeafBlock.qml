import QtQuick
import Qt.labs.qmlmodels
import Quorvalis.Ui

// One leaf block of a phase panel, drawn by its family's chooser. The leaf
// takes its width from the container and is as tall as its block, or as the
// height the container gives it to match a taller neighbour.
Item {
    id: root

    property var block: ({})
    property Item drawn: null

    implicitWidth: drawn ? drawn.implicitWidth : 0
    implicitHeight: drawn ? drawn.implicitHeight : 0

    Repeater {
        model: (root.block?.kind ?? "") !== "" ? [root.block] : []
        onItemAdded: (index, item) => root.drawn = item
        onItemRemoved: (index, item) => {
            if (root.drawn === item)
                root.drawn = null;
        }
        delegate: DelegateChooser {
            role: "family"
            DelegateChoice { roleValue: "card"; delegate: PhaseCardBlocks {} }
            DelegateChoice { roleValue: "graphic"; delegate: PhaseGraphicBlocks {} }
            DelegateChoice { roleValue: "carry"; delegate: CarryPhaseBlocks {} }
            DelegateChoice { roleValue: "mid"; delegate: MidPhaseBlocks {} }
            DelegateChoice { roleValue: "offlane"; delegate: OfflanePhaseBlocks {} }
            DelegateChoice { roleValue: "support"; delegate: SupportPhaseBlocks {} }
        }
    }
}

import QtQuick
import Qt.labs.qmlmodels
import Quorvalis.Ui

// The carry view's own blocks, by kind.
// Each choice draws one kind: width: parent.width; height: parent.height,
// with its own implicitHeight (see PhaseLeafBlock).
DelegateChooser {
    role: "kind"

    DelegateChoice { roleValue: "carry.verdict"; delegate: CarryVerdictBlock {} }
    DelegateChoice { roleValue: "carry.sub"; delegate: CarrySubBlock {} }
    DelegateChoice { roleValue: "carry.subCol"; delegate: CarrySubBlock { boxed: true } }
    DelegateChoice { roleValue: "carry.nwStrip"; delegate: CarryNetWorthStrip {} }
    DelegateChoice { roleValue: "carry.deathSituation"; delegate: CarryDeathSituationBlock {} }
    DelegateChoice { roleValue: "carry.postAegis"; delegate: CarryPostAegisBlock {} }
}
